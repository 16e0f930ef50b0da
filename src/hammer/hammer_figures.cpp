#include "hammer/hammer_figures.h"

#include <mutex>

namespace hammer {

namespace {

std::mutex g_figuresLock;
HammerFigures g_figures;

}  // namespace

void PublishHammerFigures(const HammerFigures& figures) {
  std::lock_guard lock(g_figuresLock);
  g_figures = figures;
}

HammerFigures ReadHammerFigures() {
  std::lock_guard lock(g_figuresLock);
  return g_figures;
}

}  // namespace hammer
