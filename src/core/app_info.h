// The program's identity as the desktop shell and the start-up share it: the application identifier (it
// names the data folder), the product name shown as the window title, and the application version.
#pragma once

#include <string_view>

namespace varno {

inline constexpr std::string_view kAppIdentifier = "kz.varno.pos";
inline constexpr std::string_view kProductName = "Varno POS";
inline constexpr std::string_view kWindowTitle = kProductName;
// The version the front end shows; the back end's start-up line carries its own "0.1.0".
inline constexpr std::string_view kAppVersion = "1.1.2";

}  // namespace varno
