// Draws pictures into a foreign X11 window through SDL's OpenGL or software renderer.
#include "viewer/media/SdlVideoRenderer.h"

#include <X11/Xlib.h>

#include <cstring>
#include <filesystem>
#include <string>

extern "C" {
#include <libswscale/swscale.h>
}

#include "viewer/media/LogFile.h"
#include "viewer/media/SdlSubsystems.h"
#include "viewer/media/StageTimes.h"

namespace VidarinCore {

namespace {
// X errors about the shell's window (it may close first) must not end the viewer, which Xlib's
// default handler would do.
std::atomic<int> xErrors{0};
// Scaling stays in YUV (bilinear: the library's vector code covers it, where scaling straight into
// RGB runs its plain per-pixel output code), and the conversion to RGB then runs at the size shown
// on the library's unscaled fast path: 0.9 + 0.2 ms a 1080p picture shown at 720p here, against
// 1.5 ms for fast bilinear straight into RGB. Pictures the ring already scaled skip the first step.
constexpr int kScaleFlags = SWS_BILINEAR;

bool offersYuv(SDL_Renderer* r) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(r, &info) != 0) return false;
  for (Uint32 i = 0; i < info.num_texture_formats; ++i)
    if (info.texture_formats[i] == SDL_PIXELFORMAT_IYUV || info.texture_formats[i] == SDL_PIXELFORMAT_YV12) return true;
  return false;
}

// Without a device node of the kernel's graphics layer, OpenGL could only be a software rasteriser:
// not even tried then (starting one costs time and memory before the first picture).
bool graphicsDevicePresent() {
  std::error_code e;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", e))
    if (entry.path().filename().string().rfind("renderD", 0) == 0 ||
        entry.path().filename().string().rfind("card", 0) == 0)
      return true;
  return false;
}

// The current OpenGL context draws on the CPU (Mesa's rasterisers), which would cost more than the
// software renderer's own path.
bool softwareRasteriser() {
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get ? get(kGlRenderer) : nullptr;
  if (!name) return true;
  const std::string n = reinterpret_cast<const char*>(name);
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "lavapipe"})
    if (n.find(soft) != std::string::npos) return true;
  return false;
}

// Which renderer the process draws with, said once.
void logBackend(const char* text) {
  static std::once_flag once;
  std::call_once(once, [text] { logLine(text); });
}

// The window's pixels are 32-bit with blue in the lowest byte: the converter writes them directly.
bool straightFormat(const SDL_Surface* s) {
  return s && (s->format->format == SDL_PIXELFORMAT_XRGB8888 || s->format->format == SDL_PIXELFORMAT_ARGB8888);
}

int countXError(Display*, XErrorEvent*) {
  ++xErrors;
  return 0;
}
void keepXErrorsQuiet() {
  static std::once_flag once;
  std::call_once(once, [] { XSetErrorHandler(countXError); });
}
}  // namespace

SdlVideoRenderer::~SdlVideoRenderer() {
  dropOutput();
  sws_freeContext(sws_);
  sws_freeContext(scaler_);
  if (display_) XCloseDisplay(display_);
}

bool SdlVideoRenderer::attach(std::uint64_t windowId) {
  if (windowId == 0) return false;
  keepXErrorsQuiet();
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const int before = xErrors;
  XWindowAttributes a{};
  const Status ok = XGetWindowAttributes(d, static_cast<Window>(windowId), &a);
  XSync(d, False);
  if (!ok || xErrors != before) {
    XCloseDisplay(d);
    return false;
  }
  display_ = d;
  window_ = windowId;
  attached_ = true;
  // Making the output takes a while (SDL, the window's frame buffer); done now, it overlaps the
  // connection and the prebuffer instead of delaying the first picture.
  ensureOutput();
  // The display thread draws from now on: an OpenGL context is current in one thread at a time.
  if (accelerated_) SDL_GL_MakeCurrent(sdlWindow_, nullptr);
  return true;
}

bool SdlVideoRenderer::createFrameSurface(int width, int height) {
  surfaceWidth_ = width;
  surfaceHeight_ = height;
  return attached_;
}

bool SdlVideoRenderer::windowSize(int& w, int& h) {
  const int before = xErrors;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(display_, static_cast<Window>(window_), &a) || xErrors != before) return false;
  w = a.width;
  h = a.height;
  return true;
}

void SdlVideoRenderer::dropOutput() {
  osd_.drop();
  overlay_.drop();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (sdlWindow_) SDL_DestroyWindow(sdlWindow_);  // a foreign window itself stays
  texture_ = nullptr;
  renderer_ = nullptr;
  sdlWindow_ = nullptr;
  outW_ = 0;
  outH_ = 0;
}

bool SdlVideoRenderer::ensureOutput() {
  if (!attached_) return false;
  int w = 0, h = 0;
  if (!windowSize(w, h) || w <= 0 || h <= 0) return false;
  if (renderer_ && w == outW_ && h == outH_) return true;
  // A new window size means a new back buffer: SDL sizes its window surface once, so the
  // wrapper, the renderer and the texture are made again, and the text font with them.
  dropOutput();
  if (!sdlStart(SDL_INIT_VIDEO) || !makeRenderer()) return false;
  const int sw = surfaceWidth_ > 0 ? surfaceWidth_ : 2000;
  const int sh = surfaceHeight_ > 0 ? surfaceHeight_ : 1100;
  if (mode_ == kUndecided) mode_ = offersYuv(renderer_) ? kYuv : kRgb;
  if (mode_ == kYuv) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, sw, sh);
    if (!texture_) mode_ = kRgb;
    // The device scales the planes: bilinear, as the software path's scaler.
    if (texture_) SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
  }
  if (!texture_) {
    // Holds the picture already scaled to its place in the window: the window's size is enough
    // (SDL clears the whole texture, so every byte of it is resident).
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  }
  if (!texture_) {
    dropOutput();
    return false;
  }
  scaledW_ = scaledH_ = 0;
  textureBehind_ = false;
  outW_ = w;
  outH_ = h;
  return true;
}

bool SdlVideoRenderer::makeRenderer() {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  const void* foreign = reinterpret_cast<void*>(static_cast<std::uintptr_t>(window_));
  const bool tryDevice =
      backend_ == Backend::Accelerated || (backend_ == Backend::Automatic && !deviceRefused_ && graphicsDevicePresent());
  if (tryDevice) {
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    sdlWindow_ = SDL_CreateWindowFrom(foreign);
    if (sdlWindow_) renderer_ = SDL_CreateRenderer(sdlWindow_, -1, SDL_RENDERER_ACCELERATED);
    SDL_RendererInfo info{};
    const bool onDevice = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 &&
                          (info.flags & SDL_RENDERER_ACCELERATED) && std::strcmp(info.name, "software") != 0 &&
                          (backend_ == Backend::Accelerated || !softwareRasteriser());
    if (onDevice && offersYuv(renderer_)) {
      accelerated_ = true;
      if (mode_ == kUndecided) mode_ = kYuv;
      logBackend("video output: OpenGL renderer, YUV pictures scaled and converted on the graphics device");
      return true;
    }
    dropOutput();
    deviceRefused_ = true;  // not tried again at the next window size
  }
  accelerated_ = false;
  SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "0");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // blit with X11 itself, not through GL
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  sdlWindow_ = SDL_CreateWindowFrom(foreign);
  if (!sdlWindow_) return false;
  renderer_ = SDL_CreateRenderer(sdlWindow_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    dropOutput();
    return false;
  }
  logBackend(tryDevice ? "video output: software renderer (OpenGL draws on the CPU here), pictures scaled in YUV"
                       : "video output: software renderer (no graphics device), pictures scaled in YUV");
  return true;
}

int SdlVideoRenderer::upload(const MyFrame& f) {
  if (!ensureOutput()) return -1;
  checkedSinceUpload_ = true;
  const int sw = surfaceWidth_ > 0 ? surfaceWidth_ : 2000;
  const int sh = surfaceHeight_ > 0 ? surfaceHeight_ : 1100;
  // A picture larger than the frame surface is skipped rather than written past it.
  if (f.width <= 0 || f.height <= 0 || f.width > sw || f.height > sh) return -1;
  if (mode_ == kRgb) {
    // Converted in `present`, at the size it is shown at; pictures from the ring mostly come
    // already scaled to it (see pictureArea), so that is a plain conversion.
    pending_ = &f;
    return 0;
  }
  const SDL_Rect r{0, 0, f.width, f.height};
  {
    const StageTimes::Scope timed(Stage::Convert);
    return SDL_UpdateYUVTexture(texture_, &r, f.planes[0], f.linesize[0], f.planes[1], f.linesize[1], f.planes[2],
                                f.linesize[2]) == 0
               ? 0
               : -1;
  }
}

bool SdlVideoRenderer::convertInto(const MyFrame& f, int tw, int th, std::uint8_t* pixels, int pitch) {
  if (tw <= 0 || th <= 0) return false;
  const std::uint8_t* const* planes = f.planes;
  const int* strides = f.linesize;
  std::uint8_t* scaled[4] = {nullptr, nullptr, nullptr, nullptr};
  int scaledStrides[4] = {tw, (tw + 1) / 2, (tw + 1) / 2, 0};
  if (tw != f.width || th != f.height) {
    const int chromaRows = (th + 1) / 2;
    const std::size_t need = std::size_t(tw) * th + 2 * std::size_t(scaledStrides[1]) * chromaRows;
    if (need > scaledBytes_) {
      scaled_ = std::make_unique_for_overwrite<std::uint8_t[]>(need);
      scaledBytes_ = need;
    }
    scaled[0] = scaled_.get();
    scaled[1] = scaled[0] + std::size_t(tw) * th;
    scaled[2] = scaled[1] + std::size_t(scaledStrides[1]) * chromaRows;
    scaler_ = sws_getCachedContext(scaler_, f.width, f.height, AV_PIX_FMT_YUV420P, tw, th, AV_PIX_FMT_YUV420P,
                                   kScaleFlags, nullptr, nullptr, nullptr);
    if (!scaler_) return false;
    const StageTimes::Scope timed(Stage::Scale);
    sws_scale(scaler_, f.planes, f.linesize, 0, f.height, scaled, scaledStrides);
    planes = scaled;
    strides = scaledStrides;
  }
  sws_ = sws_getCachedContext(sws_, tw, th, AV_PIX_FMT_YUV420P, tw, th, AV_PIX_FMT_BGRA, kScaleFlags, nullptr,
                              nullptr, nullptr);
  if (!sws_) return false;
  const StageTimes::Scope timed(Stage::Convert);
  std::uint8_t* dst[4] = {pixels, nullptr, nullptr, nullptr};
  int dstStride[4] = {pitch, 0, 0, 0};
  sws_scale(sws_, planes, strides, 0, th, dst, dstStride);
  return true;
}

bool SdlVideoRenderer::scaleInto(const MyFrame& f, int tw, int th) {
  if (tw <= 0 || th <= 0) return false;
  const SDL_Rect r{0, 0, tw, th};
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, &r, &pixels, &pitch) != 0) return false;
  const bool ok = convertInto(f, tw, th, static_cast<std::uint8_t*>(pixels), pitch);
  SDL_UnlockTexture(texture_);
  if (!ok) return false;
  scaledW_ = tw;
  scaledH_ = th;
  textureBehind_ = false;
  return true;
}

bool SdlVideoRenderer::presentStraight(const MyFrame& f, const Rect& t) {
  SDL_Surface* s = SDL_GetWindowSurface(sdlWindow_);
  // The window's pixels are written only when they are exactly the size laid out for.
  if (!straightFormat(s) || s->w != outW_ || s->h != outH_ || t.width() <= 0 || t.height() <= 0 || t.left < 0 ||
      t.top < 0 || t.right > s->w || t.bottom > s->h)
    return false;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
  {
    const StageTimes::Scope timed(Stage::Compose);
    const Uint32 black = SDL_MapRGB(s->format, 0, 0, 0);
    const SDL_Rect bars[] = {{0, 0, s->w, t.top},
                             {0, t.bottom, s->w, s->h - t.bottom},
                             {0, t.top, t.left, t.height()},
                             {t.right, t.top, s->w - t.right, t.height()}};
    for (const SDL_Rect& b : bars)
      if (b.w > 0 && b.h > 0) SDL_FillRect(s, &b, black);
  }
  std::uint8_t* at = static_cast<std::uint8_t*>(s->pixels) + std::size_t(t.top) * s->pitch + std::size_t(t.left) * 4;
  const bool ok = convertInto(f, t.width(), t.height(), at, s->pitch);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (!ok) return false;
  textureBehind_ = true;
  straightRect_ = t;
  const StageTimes::Scope timed(Stage::Present);
  SDL_RenderPresent(renderer_);
  return true;
}

void SdlVideoRenderer::keepTextureCurrent() {
  if (!textureBehind_) return;
  textureBehind_ = false;
  SDL_Surface* s = SDL_GetWindowSurface(sdlWindow_);
  const Rect& t = straightRect_;
  if (!straightFormat(s) || s->w != outW_ || s->h != outH_ || t.right > s->w || t.bottom > s->h) return;
  const StageTimes::Scope timed(Stage::Compose);
  const SDL_Rect r{0, 0, t.width(), t.height()};
  const auto* at = static_cast<const std::uint8_t*>(s->pixels) + std::size_t(t.top) * s->pitch + std::size_t(t.left) * 4;
  if (SDL_UpdateTexture(texture_, &r, at, s->pitch) != 0) return;
  scaledW_ = t.width();
  scaledH_ = t.height();
}

void SdlVideoRenderer::present(int width, int height, float aspect, bool showPicture, const std::string* osdText) {
  // Redraws (no upload before them) still follow the window's size.
  if (!checkedSinceUpload_ && !ensureOutput()) return;
  checkedSinceUpload_ = false;
  if (!renderer_) return;
  SDL_PumpEvents();  // nobody reads SDL's events; keep the X connection drained
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  const Rect target = letterbox(outW_, outH_, displaySize(width, height, aspect));
  {
    std::lock_guard<std::mutex> g(targetLock_);
    target_ = target;
  }
  const MyFrame* fresh = pending_;
  pending_ = nullptr;  // the frame is only ours until this picture is shown
  if (mode_ == kRgb && !accelerated_) {
    if (fresh && showPicture && width > 0 && height > 0 && overlay_.empty() && !osdText &&
        presentStraight(*fresh, target)) {
      ++presents_;
      return;
    }
    // Anything drawn now goes over the window's pixels: the picture there moves to the texture first.
    keepTextureCurrent();
  }
  {
    const StageTimes::Scope timed(Stage::Compose);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  if (mode_ == kRgb && fresh && showPicture) scaleInto(*fresh, target.width(), target.height());
  if (showPicture && width > 0 && height > 0) {
    const StageTimes::Scope timed(Stage::Compose);
    const SDL_Rect src = mode_ == kRgb ? SDL_Rect{0, 0, scaledW_, scaledH_} : SDL_Rect{0, 0, width, height};
    const SDL_Rect dst{target.left, target.top, target.width(), target.height()};
    if (src.w > 0 && src.h > 0) SDL_RenderCopy(renderer_, texture_, &src, &dst);
  }
  {
    const StageTimes::Scope timed(Stage::Overlay);
    if (!overlay_.empty()) overlay_.draw(renderer_, target);
    if (osdText) osd_.draw(renderer_, target, *osdText);
  }
  {
    const StageTimes::Scope timed(Stage::Present);
    SDL_RenderPresent(renderer_);
  }
  ++presents_;
}

Size SdlVideoRenderer::pictureArea() const {
  if (mode_ != kRgb) return {};
  return {outW_.load(), outH_.load()};
}

Rect SdlVideoRenderer::lastTarget() const {
  std::lock_guard<std::mutex> g(targetLock_);
  return target_;
}

}  // namespace VidarinCore
