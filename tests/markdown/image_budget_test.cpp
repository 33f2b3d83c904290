// The image loader's bounds: few threads, images on screen first, pixels
// kept only on the GPU and within a budget, far larger images decoded at
// the size they are shown.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "image_loader_fixture.h"

namespace {

using namespace image_tests;

constexpr std::uint32_t side_px = 10;
constexpr std::size_t image_bytes = side_px * side_px * 4;

std::size_t threads_of_this_process() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

class ImageBudgetTest : public ImageLoaderTest {
 protected:
  // One frame that draws the given images, then the layout's look at others.
  void frame(ImageLoader& loader, const std::vector<std::string>& drawn, const std::vector<std::string>& laid_out = {},
             float width_px = full_width_px) {
    h.frame([&] {
      loader.poll();
      for (const std::string& destination : laid_out) get(loader, destination);
      for (const std::string& destination : drawn) draw(loader, destination, width_px);
    });
  }

  // Frames until `done` holds (bounded); false if it never did.
  bool frames_until(ImageLoader& loader, const std::vector<std::string>& drawn, const std::function<bool()>& done,
                    const std::vector<std::string>& laid_out = {}, float width_px = full_width_px) {
    for (int round = 0; round < max_wait_rounds; ++round) {
      frame(loader, drawn, laid_out, width_px);
      if (done()) return true;
      std::this_thread::sleep_for(wait_step);
    }
    return false;
  }

  std::vector<std::string> squares(int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) paths.push_back(write_png("square" + std::to_string(i) + ".png", side_px, side_px));
    return paths;
  }
};

TEST_F(ImageBudgetTest, ImagesNeverDrawnAreOnlyMeasured) {
  const std::string path = write_png("measured.png", 6, 4);
  std::atomic<int> reads{0};
  ImageLoader loader(h.gui(), [&reads](const std::string& file) {
    ++reads;
    return io::read_file_capped(file, markdown::max_image_file_bytes);
  });
  ASSERT_TRUE(frames_until(loader, {}, [&] { return get(loader, path).status != ImageStatus::loading; }, {path}));
  const ImageEntry& entry = get(loader, path);
  EXPECT_EQ(entry.status, ImageStatus::unloaded) << entry.error;
  EXPECT_EQ(entry.size_px.x, 6.0f);
  EXPECT_EQ(entry.size_px.y, 4.0f);
  EXPECT_EQ(entry.texture._TexData, nullptr);
  EXPECT_EQ(loader.resident_bytes(), 0u);
  for (int i = 0; i < 5; ++i) frame(loader, {}, {path});
  EXPECT_FALSE(loader.loading());
  EXPECT_EQ(reads.load(), 1);
}

TEST_F(ImageBudgetTest, PixelsLeaveTheCpuOnceTheRendererHasTheTexture) {
  const std::string path = write_png("uploaded.png", side_px, side_px);
  ImageLoader loader(h.gui());
  const ImageEntry& entry = wait_for(loader, path);
  ASSERT_EQ(entry.status, ImageStatus::ready) << entry.error;
  frame(loader, {path});
  ImTextureData* texture = entry.texture._TexData;
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Status, ImTextureStatus_OK);
  EXPECT_EQ(texture->Pixels, nullptr);
  EXPECT_EQ(loader.resident_bytes(), image_bytes);
}

TEST_F(ImageBudgetTest, PastTheBudgetTheLeastRecentlyDrawnIsEvictedAndLoadsAgainWhenDrawn) {
  const std::vector<std::string> paths = squares(3);
  std::atomic<int> reads{0};
  ImageLoader loader(
      h.gui(),
      [&reads](const std::string& file) {
        ++reads;
        return io::read_file_capped(file, markdown::max_image_file_bytes);
      },
      2 * image_bytes);
  for (const std::string& path : paths) ASSERT_EQ(wait_for(loader, path).status, ImageStatus::ready);
  // The third pushed the first, drawn longest ago, out; its size stays for
  // the layout, which therefore need not change.
  const ImageEntry& first = get(loader, paths[0]);
  EXPECT_EQ(first.status, ImageStatus::unloaded);
  EXPECT_EQ(first.texture._TexData, nullptr);
  EXPECT_EQ(first.size_px.x, float{side_px});
  EXPECT_EQ(get(loader, paths[1]).status, ImageStatus::ready);
  EXPECT_EQ(loader.resident_bytes(), 2 * image_bytes);
  loader.take_layout_change();
  frame(loader, {});
  EXPECT_FALSE(loader.take_layout_change());

  // Back in view: read and decoded again, and the second goes instead.
  const int reads_before = reads.load();
  EXPECT_EQ(wait_for(loader, paths[0]).status, ImageStatus::ready);
  EXPECT_GT(reads.load(), reads_before);
  EXPECT_EQ(get(loader, paths[1]).status, ImageStatus::unloaded);
  EXPECT_EQ(get(loader, paths[2]).status, ImageStatus::ready);
  EXPECT_LE(loader.resident_bytes(), 2 * image_bytes);
}

TEST_F(ImageBudgetTest, ImagesDrawnInTheLastFrameAreKeptPastTheBudget) {
  const std::vector<std::string> paths = squares(2);
  ImageLoader loader(h.gui(), {}, 1);
  ASSERT_TRUE(frames_until(loader, paths, [&] {
    return get(loader, paths[0]).status == ImageStatus::ready && get(loader, paths[1]).status == ImageStatus::ready;
  }));
  for (int i = 0; i < 5; ++i) frame(loader, paths);
  EXPECT_EQ(get(loader, paths[0]).status, ImageStatus::ready);
  EXPECT_EQ(get(loader, paths[1]).status, ImageStatus::ready);
  EXPECT_EQ(loader.resident_bytes(), 2 * image_bytes);
  // Off screen, they go.
  frame(loader, {});
  frame(loader, {});
  EXPECT_EQ(loader.resident_bytes(), 0u);
}

// A reader that holds the reads of "hold…" paths until released and
// records the order in which paths are read. Released, it holds each read
// until the `together` after the holds have all begun: a thread that took
// its job first but was slow to reach the reader still reads first.
class GatedReader {
 public:
  io::FileBytes operator()(const std::string& path) {
    std::unique_lock lock(mutex_);
    order_.push_back(path);
    changed_.notify_all();
    if (path.starts_with("hold")) changed_.wait(lock, [this] { return open_; });
    else changed_.wait_for(lock, std::chrono::seconds(30), [this] { return order_.size() >= together_; });
    io::FileBytes file;
    file.bytes = encode_png(2, 2, gradient_rgba(2, 2));
    return file;
  }
  void open(std::size_t together) {
    std::lock_guard lock(mutex_);
    open_ = true;
    together_ = order_.size() + together;
    changed_.notify_all();
  }
  std::vector<std::string> order() {
    std::lock_guard lock(mutex_);
    return order_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> order_;
  bool open_ = false;
  std::size_t together_ = 0;
};

TEST_F(ImageBudgetTest, ImagesOnScreenAreLoadedBeforeThoseOffScreen) {
  auto reader = std::make_shared<GatedReader>();
  ImageLoader loader(h.gui(), [reader](const std::string& path) { return (*reader)(path); });
  // Every thread busy with an image off screen...
  std::vector<std::string> holds;
  for (int i = 0; i < markdown::image_worker_count; ++i) holds.push_back("hold" + std::to_string(i) + ".png");
  // A frame looks for files for a few milliseconds only: on a loaded
  // machine it may take more than one to find them all.
  ASSERT_TRUE(frames_until(loader, {}, [&] { return reader->order().size() >= holds.size(); }, holds));
  // ...while more wait off screen, and one is drawn.
  std::vector<std::string> off_screen;
  for (int i = 0; i < 6; ++i) off_screen.push_back("off" + std::to_string(i) + ".png");
  frame(loader, {"shown.png"}, off_screen);
  reader->open(markdown::image_worker_count);
  ASSERT_TRUE(frames_until(loader, {"shown.png"}, [&] { return !loader.loading(); }, off_screen));
  // The threads freed at once each take the next job, the image on screen
  // first; which of them reaches the reader first is up to the scheduler.
  const std::vector<std::string> order = reader->order();
  ASSERT_GT(order.size(), holds.size() + markdown::image_worker_count);
  const auto first_reads = order.begin() + static_cast<std::ptrdiff_t>(holds.size());
  EXPECT_NE(std::find(first_reads, first_reads + markdown::image_worker_count, "shown.png"),
            first_reads + markdown::image_worker_count)
      << ::testing::PrintToString(order);
  EXPECT_EQ(get(loader, "shown.png").status, ImageStatus::ready);
}

TEST_F(ImageBudgetTest, FarWiderImagesAreDecodedReducedAndAgainWhenDrawnWider) {
  const std::string path = write_png("wide.png", 400, 100);
  std::atomic<int> reads{0};
  ImageLoader loader(h.gui(), [&reads](const std::string& file) {
    ++reads;
    return io::read_file_capped(file, markdown::max_image_file_bytes);
  });
  const ImageEntry& entry = wait_for(loader, path, 100.0f);
  ASSERT_EQ(entry.status, ImageStatus::ready) << entry.error;
  EXPECT_EQ(entry.size_px.x, 400.0f);
  EXPECT_EQ(entry.size_px.y, 100.0f);
  EXPECT_EQ(entry.texture._TexData->Width, 100);
  EXPECT_EQ(entry.texture._TexData->Height, 25);
  EXPECT_EQ(loader.resident_bytes(), std::size_t{100} * 25 * 4);

  // Wider on screen: decoded again, whole, the old pixels shown meanwhile.
  ASSERT_TRUE(frames_until(
      loader, {path}, [&] { return entry.texture._TexData && entry.texture._TexData->Width == 400; }, {}, 300.0f));
  EXPECT_EQ(entry.status, ImageStatus::ready);
  EXPECT_EQ(loader.resident_bytes(), std::size_t{400} * 100 * 4);
  // Narrower again: what it has is enough.
  const int reads_before = reads.load();
  for (int i = 0; i < 5; ++i) frame(loader, {path}, {}, 100.0f);
  EXPECT_EQ(reads.load(), reads_before);
}

TEST_F(ImageBudgetTest, ThreadsStayFewHoweverManyImages) {
  const std::size_t before = threads_of_this_process();
  const std::string real = write_png("real.png", 4, 4);
  std::vector<std::string> many;
  for (int i = 0; i < 2000; ++i) many.push_back(i % 2 ? real : (dir.path() / ("absent" + std::to_string(i))).string());
  ImageLoader loader(h.gui());
  std::size_t most = 0;
  ASSERT_TRUE(frames_until(loader, {real}, [&] {
    most = std::max(most, threads_of_this_process());
    return !loader.loading();
  }, many));
  EXPECT_LE(most, before + markdown::image_worker_count);
}

TEST_F(ImageBudgetTest, ANewDocumentDropsTheFilesItNoLongerNames) {
  const std::vector<std::string> paths = squares(2);
  ImageLoader loader(h.gui());
  ASSERT_TRUE(frames_until(loader, paths, [&] {
    return get(loader, paths[0]).status == ImageStatus::ready && get(loader, paths[1]).status == ImageStatus::ready;
  }));
  const ImTextureData* kept = get(loader, paths[0]).texture._TexData;
  // As the view does: a new text is parsed, then laid out and drawn.
  h.frame([&] {
    loader.poll();
    loader.new_document();
    draw(loader, paths[0], full_width_px);
  });
  frame(loader, {paths[0]});
  EXPECT_EQ(loader.resident_bytes(), image_bytes);
  EXPECT_EQ(get(loader, paths[0]).texture._TexData, kept);
}

TEST_F(ImageBudgetTest, OnlySizesAndFailuresChangeTheLayout) {
  const std::string path = write_png("sized.png", 5, 5);
  ImageLoader loader(h.gui());
  loader.take_layout_change();
  ASSERT_TRUE(frames_until(loader, {}, [&] { return get(loader, path).status == ImageStatus::unloaded; }, {path}));
  EXPECT_TRUE(loader.take_layout_change());
  EXPECT_FALSE(loader.take_layout_change());
  ASSERT_EQ(wait_for(loader, path).status, ImageStatus::ready);
  EXPECT_FALSE(loader.take_layout_change());
  ASSERT_EQ(wait_for(loader, (dir.path() / "absent.png").string()).status, ImageStatus::failed);
  EXPECT_TRUE(loader.take_layout_change());
}

}  // namespace
