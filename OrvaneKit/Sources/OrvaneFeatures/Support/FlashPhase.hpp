#pragma once

#include <variant>

#include "OrvaneCore/Firmware/FlashProgress.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"

namespace orvane {

// Where a flash's progress report puts the write, for the two screens that
// flash (the official update and the custom-firmware lab): the reports sent
// so far of the total, or the keyboard checking the image. `Phase` has the
// factories flashing(sent, total, percent) and verifyingImage().
template <class Phase>
Phase flashPhase(const FlashProgress& progress) {
  return std::visit(Overloaded{
                        [](const FlashProgress::Started& started) {
                          return Phase::flashing(0, started.totalReports, 0);
                        },
                        [](const FlashProgress::Transferred& transferred) {
                          return Phase::flashing(transferred.reports, transferred.totalReports,
                                                 transferred.percent);
                        },
                        [](const FlashProgress::Verifying&) { return Phase::verifyingImage(); },
                    },
                    progress.value);
}

}  // namespace orvane
