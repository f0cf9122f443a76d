/*
 * Builds the monitor list by trying one source after another: each helper returns an empty vector
 * when its extension is missing or yields nothing, and that makes list_monitors go on to the next.
 * For RandR the rates are gathered first, by output and by CRTC rectangle, then looked up for each
 * monitor. Coordinates are root window pixels throughout, so monitor_at can test a root position
 * against them directly.
 */
#include "live/x11/XMonitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <map>

namespace umbra {

namespace {

// A mode's pictures per second, as xrandr reckons them.
double mode_rate(const XRRModeInfo& mode) {
  // For example, a dot clock of 148500000 with totals of 2200 by 1125 gives 60. An interlaced mode
  // sends half the lines in each field: 74250000 / (2200 * 562.5) is 60 too.
  double lines = mode.vTotal;
  if (mode.modeFlags & RR_DoubleScan) lines *= 2;
  if (mode.modeFlags & RR_Interlace) lines /= 2;
  if (mode.hTotal == 0 || lines == 0) return 0;
  return static_cast<double>(mode.dotClock) / (static_cast<double>(mode.hTotal) * lines);
}

// The refresh of each CRTC that shows a picture, and where it is.
struct Crtc {
  int x, y, width, height;
  double rate;
};

std::vector<Monitor> randr_monitors(Display* d) {
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(d, &eventBase, &errorBase) || !XRRQueryVersion(d, &major, &minor)) return {};
  // XRRGetMonitors needs protocol 1.5; an older server goes to Xinerama instead.
  if (major < 1 || (major == 1 && minor < 5)) return {};
  const Window root = DefaultRootWindow(d);
  int count = 0;
  XRRMonitorInfo* infos = XRRGetMonitors(d, root, True, &count);
  if (infos == nullptr) return {};

  // Rates from the CRTCs: a monitor's own outputs first, else the CRTC that
  // shows its top left corner (a monitor defined with no output).
  std::map<RROutput, double> outputRates;
  std::vector<Crtc> crtcs;
  // The Current call returns what the server already knows, without a slow probe of the outputs.
  // If it fails, both tables stay empty and the monitors are still listed, just without a rate.
  if (XRRScreenResources* res = XRRGetScreenResourcesCurrent(d, root)) {
    for (int i = 0; i < res->ncrtc; ++i) {
      XRRCrtcInfo* crtc = XRRGetCrtcInfo(d, res, res->crtcs[i]);
      if (crtc == nullptr) continue;
      double rate = 0;
      for (int m = 0; m < res->nmode; ++m)
        if (res->modes[m].id == crtc->mode) rate = mode_rate(res->modes[m]);
      // Only usable rates are stored, so an entry found later needs no check of its own.
      if (crtc->mode != None && rate > 0) {
        crtcs.push_back(Crtc{crtc->x, crtc->y, static_cast<int>(crtc->width), static_cast<int>(crtc->height), rate});
        for (int o = 0; o < crtc->noutput; ++o) outputRates[crtc->outputs[o]] = rate;
      }
      XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(res);
  }

  std::vector<Monitor> monitors;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& info = infos[i];
    Monitor m;
    if (char* name = XGetAtomName(d, info.name)) {
      m.name = name;
      XFree(name);
    }
    // A monitor without a readable name gets its index: the third is "2".
    if (m.name.empty()) m.name = std::to_string(i);
    m.x = info.x;
    m.y = info.y;
    m.width = info.width;
    m.height = info.height;
    m.primary = info.primary != 0;
    m.automatic = info.automatic != 0;
    double rate = 0;
    for (int o = 0; o < info.noutput && rate <= 0; ++o) {
      const auto found = outputRates.find(info.outputs[o]);
      if (found != outputRates.end()) rate = found->second;
    }
    // The first CRTC that matches wins, as its rate makes the test fail for the rest. Right and
    // bottom edges are outside: with a CRTC 1920 wide at 0, a monitor at x 1920 belongs to its
    // neighbour.
    for (const Crtc& c : crtcs)
      if (rate <= 0 && m.x >= c.x && m.y >= c.y && m.x < c.x + c.width && m.y < c.y + c.height) rate = c.rate;
    // Xvfb's modes say 0: the rate a display most likely has.
    if (rate > 0) m.refresh = rate;
    monitors.push_back(std::move(m));
  }
  XRRFreeMonitors(infos);
  return monitors;
}

std::vector<Monitor> xinerama_monitors(Display* d) {
  int eventBase = 0, errorBase = 0;
  if (!XineramaQueryExtension(d, &eventBase, &errorBase) || !XineramaIsActive(d)) return {};
  int count = 0;
  XineramaScreenInfo* screens = XineramaQueryScreens(d, &count);
  if (screens == nullptr) return {};
  std::vector<Monitor> monitors;
  for (int i = 0; i < count; ++i) {
    Monitor m;
    m.name = std::to_string(screens[i].screen_number);
    m.x = screens[i].x_org;
    m.y = screens[i].y_org;
    m.width = screens[i].width;
    m.height = screens[i].height;
    // Xinerama's records have no primary flag, so the first screen stands for it.
    m.primary = i == 0;
    monitors.push_back(std::move(m));
  }
  XFree(screens);
  return monitors;
}

}  // namespace

std::vector<Monitor> list_monitors(Display* d) {
  std::vector<Monitor> monitors = randr_monitors(d);
  if (monitors.empty()) monitors = xinerama_monitors(d);
  if (monitors.empty()) {
    const int screen = DefaultScreen(d);
    Monitor m;
    m.name = "screen";
    m.width = DisplayWidth(d, screen);
    m.height = DisplayHeight(d, screen);
    m.primary = true;
    monitors.push_back(std::move(m));
  }
  return monitors;
}

// The result points into the caller's vector and is good only while that vector lives unchanged.
const Monitor* monitor_at(const std::vector<Monitor>& monitors, int32 x, int32 y) {
  for (const Monitor& m : monitors)
    if (x >= m.x && y >= m.y && x < m.x + m.width && y < m.y + m.height) return &m;
  return nullptr;
}

}  // namespace umbra
