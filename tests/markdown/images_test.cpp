/*
 * Checks the path from an image destination to a drawn texture: resolving the destination, reading
 * and decoding on another thread, collecting the result in a frame, and handing the pixels to the
 * renderer. Tests drive it by calling poll() at the start of a frame and then get(), which wants
 * only the size, or draw(), which wants the pixels as well. Where timing or the number of reads
 * matters, a test gives the loader its own reader, which can count calls or hold them on a future.
 * Frame requests are counted to see when a finished load wakes the view. The last tests follow
 * textures after their loader is gone, through the renderer and through the shutdown of the
 * context.
 */
#include "markdown/images/loader.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "image_loader_fixture.h"
#include "support/headless.h"
#include "support/png_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace image_tests;

// The start of a JFIF file: a real JPEG as far as any sniffing goes.
const std::string jpeg_bytes("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xD9", 22);

// What a held read gives once `released` is ready: a 2 × 2 PNG.
io::FileBytes png_when(const std::shared_future<void>& released) {
  // Blocks the loading thread, not the frame, so a test can keep a load in flight for as long as
  // it likes. Nothing is returned before the release.
  released.wait();
  const std::string png = encode_png(2, 2, gradient_rgba(2, 2));
  io::FileBytes file;
  file.bytes.assign(png.begin(), png.end());
  return file;
}

// Compares addresses and never follows the pointer, so it can also be asked about a texture that
// has already been freed.
bool in_platform_textures(const ImTextureData* texture) {
  const ImVector<ImTextureData*>& textures = ImGui::GetPlatformIO().Textures;
  return std::find(textures.begin(), textures.end(), texture) != textures.end();
}

// The context's own register of textures, from which Dear ImGui fills the platform list for the
// renderer. A retired texture has to leave both.
bool in_user_textures(ImGuiContext* imgui, const ImTextureData* texture) {
  const ImVector<ImTextureData*>& textures = imgui->UserTextures;
  return std::find(textures.begin(), textures.end(), texture) != textures.end();
}

TEST_F(ImageLoaderTest, LoadsAPngIntoATextureTheRendererCreatesAndDraws) {
  const std::string path = write_png("picture.png", 3, 2);
  ImageLoader loader(h.gui());

  ImageStatus first_status = ImageStatus::ready;
  // The status is copied inside the frame because the same entry changes later. The first draw can
  // only start the load, so it has to report loading.
  h.frame([&] {
    loader.poll();
    first_status = draw(loader, path, full_width_px).status;
  });
  EXPECT_EQ(first_status, ImageStatus::loading);
  EXPECT_TRUE(loader.loading());

  const ImageEntry& entry = wait_for(loader, path);
  ASSERT_EQ(entry.status, ImageStatus::ready) << entry.error;
  EXPECT_FALSE(loader.loading());
  EXPECT_EQ(entry.path, path);
  EXPECT_EQ(entry.size_px.x, 3.0f);
  EXPECT_EQ(entry.size_px.y, 2.0f);
  ImTextureData* texture = entry.texture._TexData;
  ASSERT_NE(texture, nullptr);
  // The renderer sets this status once it has created the texture, so decoding alone would not be
  // enough to pass.
  EXPECT_EQ(texture->Status, ImTextureStatus_OK);
  EXPECT_TRUE(in_platform_textures(texture));
  EXPECT_NE(texture->GetTexID(), ImTextureID_Invalid);
  const std::vector<std::uint8_t> expected = gradient_rgba(3, 2);
  // Must stop the test on a mismatch: the comparison below reads expected.size() bytes from Pixels
  // and would run past a smaller buffer.
  ASSERT_EQ(texture->GetSizeInBytes(), static_cast<int>(expected.size()));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), texture->Pixels));

  // A new window sizes itself unseen in its first frame: draw in the second.
  for (int frame = 0; frame < 2; ++frame)
    h.frame([&] {
      ImGui::Begin("images");
      loader.poll();
      ImGui::Image(draw(loader, path, full_width_px).texture, entry.size_px);
      ImGui::End();
    });
  // Looks through the draw commands for a reference to this very texture, since an entry can be
  // ready without anything having been drawn from it.
  bool drawn = false;
  for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists)
    for (const ImDrawCmd& cmd : list->CmdBuffer) drawn = drawn || cmd.TexRef._TexData == texture;
  EXPECT_TRUE(drawn);
}

TEST_F(ImageLoaderTest, FileUriNamesThePathAfterItsPrefix) {
  const std::string path = write_png("uri.png", 4, 5);
  ImageLoader loader(h.gui());
  const ImageEntry& entry = wait_for(loader, "file://" + path);
  ASSERT_EQ(entry.status, ImageStatus::ready) << entry.error;
  EXPECT_EQ(entry.path, path);
  EXPECT_EQ(entry.size_px.x, 4.0f);
  EXPECT_EQ(entry.size_px.y, 5.0f);
}

TEST_F(ImageLoaderTest, JpegFailsNamingPng) {
  const std::string path = dir.write("photo.jpg", jpeg_bytes).string();
  ImageLoader loader(h.gui());
  const ImageEntry& entry = wait_for(loader, path);
  EXPECT_EQ(entry.status, ImageStatus::failed);
  EXPECT_NE(entry.error.find("formato não suportado: JPEG"), std::string::npos) << entry.error;
  // A failed entry carries no texture, so code that draws entries has to look at the status first.
  EXPECT_EQ(entry.texture._TexData, nullptr);
  EXPECT_FALSE(loader.loading());
}

TEST_F(ImageLoaderTest, MissingFileFailsWithTheSystemsReason) {
  ImageLoader loader(h.gui());
  const std::string path = (dir.path() / "absent.png").string();
  const ImageEntry& entry = wait_for(loader, path);
  EXPECT_EQ(entry.status, ImageStatus::failed);
  // A position of 0 means the message begins with this text; finding it further in would fail.
  EXPECT_EQ(entry.error.find("ficheiro não encontrado (No such file"), 0u) << entry.error;
  EXPECT_EQ(entry.path, path);
}

TEST_F(ImageLoaderTest, TruncatedPngFailsAsDamaged) {
  const std::string png = encode_png(16, 16, gradient_rgba(16, 16));
  // Half the file still holds the eight-byte PNG signature, so it is recognised as a PNG and the
  // failure has to come from decoding it.
  const std::string path = dir.write("cut.png", png.substr(0, png.size() / 2)).string();
  ImageLoader loader(h.gui());
  const ImageEntry& entry = wait_for(loader, path);
  EXPECT_EQ(entry.status, ImageStatus::failed);
  EXPECT_EQ(entry.error.find("imagem corrompida ("), 0u) << entry.error;
  // The wrapper with nothing between its parentheses is 20 characters long, so a longer message
  // must hold a reason.
  EXPECT_GT(entry.error.size(), std::string("imagem corrompida ()").size()) << "the decoder's reason is missing";
}

TEST_F(ImageLoaderTest, FoldersAndPipesFailWithoutBlocking) {
  fs::create_directory(dir.path() / "folder");
  const std::string fifo = (dir.path() / "pipe.png").string();
  // The name ends in .png, so only the type of the file can give the pipe away, not its extension.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ImageLoader loader(h.gui());

  const ImageEntry& folder = wait_for(loader, (dir.path() / "folder").string());
  EXPECT_EQ(folder.status, ImageStatus::failed);
  EXPECT_NE(folder.error.find("é uma pasta"), std::string::npos) << folder.error;
  // A pipe with no writer would hold a blocking open() forever.
  const ImageEntry& pipe = wait_for(loader, fifo);
  EXPECT_EQ(pipe.status, ImageStatus::failed);
  EXPECT_NE(pipe.error.find("não é um ficheiro regular (FIFO)"), std::string::npos) << pipe.error;
}

TEST_F(ImageLoaderTest, FileAboveTheSizeCapFails) {
  const fs::path big = dir.path() / "huge.png";
  // resize_file() needs a file that exists, so an empty one is made first. It then grows to one
  // byte past the cap, the smallest size that must be refused.
  std::ofstream(big).close();
  // Sparse, so it costs no disk.
  fs::resize_file(big, markdown::max_image_file_bytes + 1);
  ImageLoader loader(h.gui());
  const ImageEntry& entry = wait_for(loader, big.string());
  EXPECT_EQ(entry.status, ImageStatus::failed);
  EXPECT_NE(entry.error.find("ficheiro demasiado grande (mais de 64 MiB)"), std::string::npos) << entry.error;
}

TEST(ResolveImageDestination, BarePathsAndFileUrisAreLocalOtherSchemesAreRefused) {
  EXPECT_EQ(markdown::resolve_image_destination("docs/shot.png").path, "docs/shot.png");
  EXPECT_EQ(markdown::resolve_image_destination("file:///tmp/shot.png").path, "/tmp/shot.png");
  EXPECT_EQ(markdown::resolve_image_destination("FILE:///tmp/shot.png").path, "/tmp/shot.png");
  const markdown::ResolvedImage web = markdown::resolve_image_destination("https://example.org/shot.png");
  // A refused destination has an empty path and an error, which is how callers tell it from a
  // local one.
  EXPECT_TRUE(web.path.empty());
  EXPECT_EQ(web.error.find("esquema de URI não suportado: https ("), 0u) << web.error;
}

TEST_F(ImageLoaderTest, OtherSchemesFailAtOnceWithoutReadingAnything) {
  // Atomic because the reader runs on a loading thread while the test reads the count on its own.
  std::atomic<int> reads{0};
  ImageLoader loader(h.gui(), [&reads](const std::string&) {
    ++reads;
    return io::FileBytes{};
  });
  // Starts as a value the test does not expect, so the check below passes only if the frame really
  // wrote it.
  ImageStatus status = ImageStatus::loading;
  std::string error;
  h.frame([&] {
    loader.poll();
    const ImageEntry& entry = draw(loader, "http://example.org/logo.png", full_width_px);
    status = entry.status;
    error = entry.error;
  });
  // After a single frame and no waiting: the refusal comes from the draw call itself, so the
  // loader is not left loading and the reader is not called.
  EXPECT_EQ(status, ImageStatus::failed);
  EXPECT_NE(error.find("esquema de URI não suportado: http"), std::string::npos) << error;
  EXPECT_FALSE(loader.loading());
  EXPECT_EQ(reads.load(), 0);
}

TEST_F(ImageLoaderTest, RelativePathIsTakenFromTheWorkingDirectory) {
  fs::create_directory(dir.path() / "docs");
  write_png(fs::path("docs") / "rel.png", 2, 2);
  TempDir elsewhere;
  const std::string relative = "docs/rel.png";
  {
    // Declared before the loader, so the loader is destroyed first, while the directory is still
    // in force. Each block has its own loader, or the entry found in the first could answer the
    // second.
    const WorkingDirectory cwd(dir.path());
    ImageLoader loader(h.gui());
    const ImageEntry& entry = wait_for(loader, relative);
    EXPECT_EQ(entry.status, ImageStatus::ready) << entry.error;
    EXPECT_EQ(entry.path, relative);
  }
  {
    const WorkingDirectory cwd(elsewhere.path());
    ImageLoader loader(h.gui());
    const ImageEntry& entry = wait_for(loader, relative);
    EXPECT_EQ(entry.status, ImageStatus::failed);
  }
}

TEST_F(ImageLoaderTest, EverySpellingOfOneFileSharesOneEntryAndOneDecode) {
  fs::create_directory(dir.path() / "docs");
  const std::string absolute = write_png(fs::path("docs") / "once.png", 2, 3);
  std::atomic<int> reads{0};
  // Reads the real file under the usual cap and only adds the count, so the loads behave as they
  // do with the default reader.
  ImageLoader loader(h.gui(), [&reads](const std::string& file) {
    ++reads;
    return io::read_file_capped(file, markdown::max_image_file_bytes);
  });
  const WorkingDirectory cwd(dir.path());
  const std::vector<std::string> spellings{"docs/once.png", "./docs/once.png", "docs/../docs/once.png", absolute,
                                           "file://" + absolute};
  // Every frame asks again while the first load is still running.
  h.frame([&] {
    loader.poll();
    for (const std::string& spelling : spellings) draw(loader, spelling, full_width_px);
  });
  const ImageEntry& first = wait_for(loader, spellings.front());
  ASSERT_EQ(first.status, ImageStatus::ready) << first.error;
  // Compares addresses, not contents: two entries with equal fields would still mean two decodes
  // and two textures.
  for (const std::string& spelling : spellings) EXPECT_EQ(&wait_for(loader, spelling), &first) << spelling;
  // One read for its size, perhaps, and one for its pixels.
  EXPECT_LE(reads.load(), 2);
  ImTextureData* texture = first.texture._TexData;

  // With the file gone, a spelling already known must be answered from the entry in memory, with
  // the same texture.
  fs::remove(absolute);
  const ImageEntry& again = wait_for(loader, spellings.front());
  EXPECT_EQ(&again, &first);
  EXPECT_EQ(again.status, ImageStatus::ready);
  EXPECT_EQ(again.texture._TexData, texture);
  const int reads_before = reads.load();
  // The file really is gone: a spelling not seen before is a new load, and fails.
  EXPECT_EQ(wait_for(loader, "./docs/./once.png").status, ImageStatus::failed);
  EXPECT_GT(reads.load(), reads_before);
}

TEST_F(ImageLoaderTest, FinishedLoadRequestsAFrameWithItsResultAlreadyCollectable) {
  const std::string path = write_png("wake.png", 2, 2);
  std::atomic<int> requests{0};
  h.gui().set_frame_requester([&requests] { ++requests; });
  ImageLoader loader(h.gui());

  // Its size, then its pixels: each wakes the view.
  for (const ImageStatus expected : {ImageStatus::unloaded, ImageStatus::ready}) {
    const int before = requests.load();
    h.frame([&] {
      loader.poll();
      // get() needs only the size and ends as unloaded, while draw() asks for the pixels and ends
      // as ready. The order matters, as the second round builds on the size found in the first.
      if (expected == ImageStatus::unloaded) get(loader, path);
      else draw(loader, path, full_width_px);
    });
    for (int round = 0; round < max_wait_rounds && requests.load() == before; ++round)
      std::this_thread::sleep_for(wait_step);
    // Exactly one request for each finished load: none would leave the result unseen, and a second
    // would cost a frame for nothing.
    ASSERT_EQ(requests.load(), before + 1);
    // No waiting past the request: the frame it asks for must see the result.
    ImageStatus status = ImageStatus::loading;
    h.frame([&] {
      loader.poll();
      status = get(loader, path).status;
    });
    EXPECT_EQ(status, expected);
  }

  // Failures wake the view as well, so their error shows.
  const int before = requests.load();
  h.frame([&] {
    loader.poll();
    get(loader, (dir.path() / "absent.png").string());
  });
  for (int round = 0; round < max_wait_rounds && requests.load() == before; ++round)
    std::this_thread::sleep_for(wait_step);
  EXPECT_EQ(requests.load(), before + 1);
  // The requester holds a reference to the local counter, and the context outlives this function,
  // so it is removed before the counter goes.
  h.gui().set_frame_requester({});
}

// A paragraph of thousands of images must not spend its first frame
// looking for their files: what the frame has no time for is found in the
// next ones, without the layout asking again, those on screen first.
TEST_F(ImageLoaderTest, DestinationsPastTheFramesTimeAreFoundInLaterFramesDrawnOnesFirst) {
  const std::vector<std::string> paths{write_png("one.png", 1, 1), write_png("two.png", 2, 1),
                                       write_png("three.png", 3, 1)};
  std::atomic<int> requests{0};
  h.gui().set_frame_requester([&requests] { ++requests; });
  // No time at all: one file found a frame.
  ImageLoader loader(h.gui(), {}, markdown::image_budget_bytes, std::chrono::microseconds(0));
  h.frame([&] {
    loader.poll();
    for (const std::string& path : paths) {
      const ImageEntry& entry = get(loader, path);
      EXPECT_EQ(entry.status, ImageStatus::loading);
      EXPECT_EQ(entry.path, "") << "found in a frame with no time for it";
    }
    // Draws the image that was asked for last, so finding it first can only come from its being
    // drawn, not from the order of the calls.
    draw(loader, paths[2], full_width_px);
  });
  EXPECT_GE(requests.load(), 1) << "nothing asks for the frame that finds them";

  h.frame([&] { loader.poll(); });
  EXPECT_EQ(get(loader, paths[2]).path, paths[2]) << "the drawn image is not found first";
  // One file is found in each frame here: after this frame the third has its path and the first
  // still has none.
  EXPECT_EQ(get(loader, paths[0]).path, "");

  // The layout does not ask again: the files are found and measured all
  // the same.
  const auto measured = [&] {
    return std::all_of(paths.begin(), paths.end(),
                       [&](const std::string& path) { return get(loader, path).status == ImageStatus::unloaded; });
  };
  for (int round = 0; round < max_wait_rounds && !measured(); ++round) {
    h.frame([&] { loader.poll(); });
    std::this_thread::sleep_for(wait_step);
  }
  // The widths are 1, 2 and 3, so each size also shows that it went to the right entry: three.png,
  // at index 2, must be 3 wide.
  for (std::size_t i = 0; i < paths.size(); ++i)
    EXPECT_EQ(get(loader, paths[i]).size_px.x, static_cast<float>(i + 1)) << paths[i];
  h.gui().set_frame_requester({});
}

// A frame built again (its layout moved) takes no results in its later
// passes: each would lay the document out once more.
TEST_F(ImageLoaderTest, AFrameBuiltAgainTakesResultsInItsFirstPassOnly) {
  std::atomic<int> requests{0};
  h.gui().set_frame_requester([&requests] { ++requests; });
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  ImageLoader loader(h.gui(), [released](const std::string&) { return png_when(released); });
  h.frame([&] {
    loader.poll();
    get(loader, "held.png");
  });
  int pass = 0;
  // Starts as failed, so the check for loading holds only if a second pass ran and stored what it
  // saw.
  ImageStatus later_pass = ImageStatus::failed;
  h.frame([&] {
    loader.poll();
    // The first pass polls before the release, so the result arrives between the two passes.
    // Waiting for the request makes sure it is there to be taken when the second pass polls. The
    // release must happen once only, since a second set_value() would throw.
    if (++pass == 1) {
      const int before = requests.load();
      release.set_value();
      for (int round = 0; round < max_wait_rounds && requests.load() == before; ++round)
        std::this_thread::sleep_for(wait_step);
      h.gui().note_layout_changed();
    } else {
      later_pass = get(loader, "held.png").status;
    }
  });
  ASSERT_EQ(pass, 2);
  EXPECT_EQ(later_pass, ImageStatus::loading);
  // A new frame's first pass may take results again, so the size held back above arrives here.
  h.frame([&] { loader.poll(); });
  EXPECT_EQ(get(loader, "held.png").status, ImageStatus::unloaded);
  h.gui().set_frame_requester({});
}

TEST_F(ImageLoaderTest, DestroyingTheLoaderWhileALoadIsInFlightIsSafe) {
  std::atomic<int> requests{0};
  h.gui().set_frame_requester([&requests] { ++requests; });
  std::promise<void> reading;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Lives exactly as long as the loading thread's copy of the reader.
  auto thread_alive = std::make_shared<int>(0);
  std::weak_ptr<int> thread_watch = thread_alive;
  {
    // The token is moved into the reader, leaving no owner in the test itself. Once the loader is
    // gone, the weak pointer expires when the thread drops its copy.
    ImageLoader loader(h.gui(), [&reading, released, token = std::move(thread_alive)](const std::string&) {
      reading.set_value();
      return png_when(released);
    });
    h.frame([&] {
      loader.poll();
      get(loader, "held.png");
    });
    // Waits until the reader has been entered, so the loader is destroyed during a read and not
    // before it began. The limit turns a load that never starts into a failure instead of a hang.
    ASSERT_EQ(reading.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
  release.set_value();
  // Also keeps the locals that the reader refers to alive until the thread has finished with them.
  for (int round = 0; round < max_wait_rounds && !thread_watch.expired(); ++round) std::this_thread::sleep_for(wait_step);
  ASSERT_TRUE(thread_watch.expired()) << "the loading thread did not finish";
  EXPECT_EQ(requests.load(), 0) << "a thread reached the context of a loader that was gone";
  h.frame([] {});
  h.gui().set_frame_requester({});
}

TEST_F(ImageLoaderTest, TexturesOfADestroyedLoaderAreDestroyedByTheRendererThenFreed) {
  const std::string path = write_png("retired.png", 2, 2);
  ImTextureData* texture = nullptr;
  {
    ImageLoader loader(h.gui());
    const ImageEntry& entry = wait_for(loader, path);
    ASSERT_EQ(entry.status, ImageStatus::ready) << entry.error;
    texture = entry.texture._TexData;
    ASSERT_EQ(texture->Status, ImTextureStatus_OK);
  }
  // The frame after: still listed, so the renderer sees the request, and
  // unused for a frame, which the OpenGL backend waits for.
  ImTextureStatus status = ImTextureStatus_OK;
  int unused_frames = 0;
  // Looks at the texture during the frame, before the renderer acts on the request to destroy it.
  h.frame([&] {
    status = texture->Status;
    unused_frames = texture->UnusedFrames;
  });
  EXPECT_EQ(status, ImTextureStatus_WantDestroy);
  EXPECT_GT(unused_frames, 0);
  EXPECT_TRUE(in_platform_textures(texture));
  // The renderer destroyed the texture at the end of the frame before, and this frame drops it
  // from both lists. From here the pointer is compared but not followed.
  h.frame([] {});
  EXPECT_FALSE(in_user_textures(h.gui().imgui(), texture));
  EXPECT_FALSE(in_platform_textures(texture));
}

// Counts what Dear ImGui allocates, to see that nothing of the loader's
// stays behind when the context shuts down.
std::atomic<long> imgui_live_allocations{0};

void* counting_alloc(std::size_t size, void*) {
  ++imgui_live_allocations;
  return std::malloc(size);
}

void counting_free(void* ptr, void*) {
  // Freeing null matches no allocation, so counting it would pull the total below the true one.
  if (!ptr) return;
  --imgui_live_allocations;
  std::free(ptr);
}

// Swaps Dear ImGui's allocator for the counting one while it lives. The allocator is shared by the
// whole process, so this must be made before the context and outlive it: otherwise memory taken
// from one allocator would be returned to the other. It is not copied, as a copy would restore the
// saved functions a second time.
class CountingImGuiAllocator {
 public:
  CountingImGuiAllocator() {
    ImGui::GetAllocatorFunctions(&saved_alloc_, &saved_free_, &saved_user_data_);
    ImGui::SetAllocatorFunctions(counting_alloc, counting_free);
  }
  ~CountingImGuiAllocator() { ImGui::SetAllocatorFunctions(saved_alloc_, saved_free_, saved_user_data_); }
  CountingImGuiAllocator(const CountingImGuiAllocator&) = delete;
  CountingImGuiAllocator& operator=(const CountingImGuiAllocator&) = delete;

 private:
  ImGuiMemAllocFunc saved_alloc_ = nullptr;
  ImGuiMemFreeFunc saved_free_ = nullptr;
  void* saved_user_data_ = nullptr;
};

// Uses no fixture, because a fixture's context would exist before the counting allocator was in
// place.
TEST(ImageLoaderShutdown, ContextShutdownFreesTexturesOfALoaderGoneAfterTheLastFrame) {
  const CountingImGuiAllocator counting;
  const long before = imgui_live_allocations.load();
  {
    // Destruction runs backwards: the loader, then the context, then the folder. The context
    // therefore shuts down still holding a retired texture that no frame has dealt with.
    TempDir dir;
    const std::string path = dir.write("last.png", encode_png(8, 8, gradient_rgba(8, 8))).string();
    Headless h;
    ImageLoader loader(h.gui());
    const ImageEntry& entry = wait_for(h, loader, path);
    ASSERT_EQ(entry.status, ImageStatus::ready) << entry.error;
    // The loader goes first, with no frame after it, as at the window's close.
  }
  // Read after the context is gone, so a texture or pixel buffer left behind would keep the count
  // above where it began.
  EXPECT_EQ(imgui_live_allocations.load(), before);
}

}  // namespace
