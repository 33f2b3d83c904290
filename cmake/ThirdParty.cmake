# Third-party code built from the pinned source trees under .deps/ and the
# system libraries found through pkg-config. Everything is static and built
# without our warning flags: it is not ours to fix.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GLFW3 REQUIRED IMPORTED_TARGET glfw3)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET fribidi)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(XLIB REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
pkg_check_modules(ATK REQUIRED IMPORTED_TARGET atk)
pkg_check_modules(ATK_BRIDGE REQUIRED IMPORTED_TARGET atk-bridge-2.0)
find_package(OpenGL REQUIRED)
find_package(Threads REQUIRED)

# --- Dear ImGui -------------------------------------------------------------
set(IMGUI_DIR "${ORVALEN_DEPS}/imgui")
add_library(imgui STATIC
  ${IMGUI_DIR}/imgui.cpp
  ${IMGUI_DIR}/imgui_draw.cpp
  ${IMGUI_DIR}/imgui_tables.cpp
  ${IMGUI_DIR}/imgui_widgets.cpp
  ${IMGUI_DIR}/misc/freetype/imgui_freetype.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${IMGUI_DIR} ${IMGUI_DIR}/misc/freetype)
target_compile_definitions(imgui PUBLIC
  IMGUI_ENABLE_FREETYPE IMGUI_USE_WCHAR32 IMGUI_DISABLE_OBSOLETE_FUNCTIONS)
target_link_libraries(imgui PUBLIC PkgConfig::FREETYPE)

# The window backends: only the shell and the real binary link them.
add_library(imgui_backends STATIC
  ${IMGUI_DIR}/backends/imgui_impl_glfw.cpp
  ${IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
target_include_directories(imgui_backends SYSTEM PUBLIC ${IMGUI_DIR}/backends)
target_link_libraries(imgui_backends PUBLIC imgui PkgConfig::GLFW3 OpenGL::GL ${CMAKE_DL_LIBS})

# --- cmark-gfm --------------------------------------------------------------
set(CMARK_TESTS OFF CACHE BOOL "" FORCE)
set(CMARK_SHARED OFF CACHE BOOL "" FORCE)
set(CMARK_STATIC ON CACHE BOOL "" FORCE)
add_subdirectory(${ORVALEN_DEPS}/cmark-gfm ${CMAKE_BINARY_DIR}/cmark-gfm EXCLUDE_FROM_ALL)
# cmark-gfm puts no include directories on its targets: wrap them. The
# extension sources are included too, for the node types they keep private.
add_library(cmark INTERFACE)
target_include_directories(cmark SYSTEM INTERFACE
  ${ORVALEN_DEPS}/cmark-gfm/src ${CMAKE_BINARY_DIR}/cmark-gfm/src
  ${ORVALEN_DEPS}/cmark-gfm/extensions ${CMAKE_BINARY_DIR}/cmark-gfm/extensions)
target_compile_definitions(cmark INTERFACE CMARK_GFM_STATIC_DEFINE CMARK_GFM_EXTENSIONS_STATIC_DEFINE)
# Extensions first: they call into the core.
target_link_libraries(cmark INTERFACE libcmark-gfm-extensions_static libcmark-gfm_static)
