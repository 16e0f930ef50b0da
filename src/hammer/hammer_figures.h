#pragma once
// What the row hammer worker tells its front end beyond error records: the address
// mapping it found (or why not), and the rates it hammers at. The worker publishes after
// its mapping is settled, after every round and as a stop ends its pass, so the figures
// read once the worker is released are the run's whole; the console companion reads them
// for its lines and its JSON. The rate of the throttled passes is the front end's to set,
// before the run starts.
//
// Threadsafety: publish and read from any thread; each is one whole copy under a lock.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "hammer/mapping_solver.h"

namespace hammer {

// A row's cycle time, the least time between two activations of one bank (about 46 ns on
// DDR4), and the refresh window: every row is refreshed once in it.
inline constexpr double kRowCycleNs = 46;
inline constexpr double kRefreshWindowNs = 64e6;
// Activations a bank can take in one refresh window.
inline constexpr double kActivationsLimit = kRefreshWindowNs / kRowCycleNs;

// The activations per aggressor per refresh window of the throttled passes; 0 is none.
inline constexpr std::uint32_t kDefaultHammerRate = 200'000;
inline std::atomic<std::uint32_t> g_hammerRate{kDefaultHammerRate};

struct HammerFigures {
  bool settled = false;      // the mapping is found or known to be unknown
  bool physical = false;     // the addresses are physical, else offsets within 2 MiB pages
  bool blind = false;        // no rows known: random row pairs at the usual stride
  std::string addressSpace;  // "physical", "offsets" or "none" (no large pages)
  std::vector<std::uint64_t> functions;  // the bank functions found
  int lowestRowBit = 0;                  // where the rows start, when found
  MappingConfidence confidence;
  std::string note;                   // why the mapping is unknown
  double activationsPer64ms = 0;      // per aggressor of the double-sided sets, full speed
  double limitShare = 0;              // of the bank's activations limit, full speed
  std::uint32_t throttledTarget = 0;  // per aggressor per 64 ms; 0: no throttled pass
  double throttledPer64ms = 0;        // as held, once a throttled pass has run
};

void PublishHammerFigures(const HammerFigures& figures);
HammerFigures ReadHammerFigures();

}  // namespace hammer
