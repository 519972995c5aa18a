#pragma once
// The numbered device-screen pictures shown together, in display order.

#include <string>
#include <vector>

using ImageNumbers = std::vector<std::string>;

inline const ImageNumbers kPrepareToUpdateImages = {"21", "22", "23", "19"};
inline const ImageNumbers kBlueToothUpdateImages = {"40", "41", "42", "43"};
inline const ImageNumbers kUpdateCompletedImages = {"1", "2"};
inline const ImageNumbers kUpdateFailedImages = {"91", "92"};
inline const ImageNumbers kRollbackImages = {"11", "12", "13"};
inline const ImageNumbers kLogoImages = {"81"};
inline const ImageNumbers kCleanImages = {"82"};
// Its script holds several APDUs, one a line, that store the logo in the bootloader.
inline const std::string kBootloaderLogoImage = "34";
