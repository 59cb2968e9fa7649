// Draws pictures into a foreign X11 window through SDL's software renderer.
#include "viewer/media/SdlVideoRenderer.h"

#include <X11/Xlib.h>


extern "C" {
#include <libswscale/swscale.h>
}

#include "viewer/media/SdlSubsystems.h"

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
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // blit with X11 itself, not through GL
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (!sdlStart(SDL_INIT_VIDEO)) return false;
  sdlWindow_ = SDL_CreateWindowFrom(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window_)));
  if (!sdlWindow_) return false;
  renderer_ = SDL_CreateRenderer(sdlWindow_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    dropOutput();
    return false;
  }
  const int sw = surfaceWidth_ > 0 ? surfaceWidth_ : 2000;
  const int sh = surfaceHeight_ > 0 ? surfaceHeight_ : 1100;
  if (mode_ == kUndecided) mode_ = offersYuv(renderer_) ? kYuv : kRgb;
  if (mode_ == kYuv) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, sw, sh);
    if (!texture_) mode_ = kRgb;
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
  outW_ = w;
  outH_ = h;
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
    return SDL_UpdateYUVTexture(texture_, &r, f.planes[0], f.linesize[0], f.planes[1], f.linesize[1], f.planes[2],
                                f.linesize[2]) == 0
               ? 0
               : -1;
  }
}

bool SdlVideoRenderer::scaleInto(const MyFrame& f, int tw, int th) {
  if (tw <= 0 || th <= 0) return false;
  const SDL_Rect r{0, 0, tw, th};
  void* pixels = nullptr;
  int pitch = 0;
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
    sws_scale(scaler_, f.planes, f.linesize, 0, f.height, scaled, scaledStrides);
    planes = scaled;
    strides = scaledStrides;
  }
  sws_ = sws_getCachedContext(sws_, tw, th, AV_PIX_FMT_YUV420P, tw, th, AV_PIX_FMT_BGRA, kScaleFlags, nullptr,
                              nullptr, nullptr);
  if (!sws_) return false;
  if (SDL_LockTexture(texture_, &r, &pixels, &pitch) != 0) return false;
  std::uint8_t* dst[4] = {static_cast<std::uint8_t*>(pixels), nullptr, nullptr, nullptr};
  int dstStride[4] = {pitch, 0, 0, 0};
  sws_scale(sws_, planes, strides, 0, th, dst, dstStride);
  SDL_UnlockTexture(texture_);
  scaledW_ = tw;
  scaledH_ = th;
  return true;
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
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const MyFrame* fresh = pending_;
  pending_ = nullptr;  // the frame is only ours until this picture is shown
  if (mode_ == kRgb && fresh && showPicture) scaleInto(*fresh, target.width(), target.height());
  if (showPicture && width > 0 && height > 0) {
    const SDL_Rect src = mode_ == kRgb ? SDL_Rect{0, 0, scaledW_, scaledH_} : SDL_Rect{0, 0, width, height};
    const SDL_Rect dst{target.left, target.top, target.width(), target.height()};
    if (src.w > 0 && src.h > 0) SDL_RenderCopy(renderer_, texture_, &src, &dst);
  }
  if (!overlay_.empty()) overlay_.draw(renderer_, target);
  if (osdText) osd_.draw(renderer_, target, *osdText);
  SDL_RenderPresent(renderer_);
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
