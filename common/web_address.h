#pragma once
// Which texts may be handed to a browser or kept as a picture's link: web
// addresses only. Everything the program opens or copies as a link passes
// through here, so an address from outside (a service's answer, the INI
// file) can never make the browser opener read a local file or an option.
#include <string>
#include <string_view>

// "http://" or "https://" (any letter case), then a host: a first character
// that is neither "/" nor the end. No byte of the address is a blank or a
// control character (0x00-0x20, 0x7F); bytes from 0x80 up (UTF-8) are fine.
bool IsWebAddress(std::string_view Address);

// A text from outside, fit to be shown in a message: invalid UTF-8 and
// control characters become U+FFFD, and a text longer than MaxChars
// characters is cut there with "…" after it.
std::string PrintableText(std::string_view Text, std::size_t MaxChars = 300);
