#pragma once
// The rules of the dialog's whole-number edits, kept free of any widget code.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TSettingsItem;

// The value an integer edit holds while the user types: "" and "-" count as 0.
// Anything that is not an optional minus sign followed by decimal digits within
// the 32-bit range gives no value.
std::optional<int32_t> IntegerEditValue(std::string_view text);

// Whether a text may stand in an integer edit at all (also while it is being typed):
// an optional leading minus sign, then digits, the number within the 32-bit range.
bool IsIntegerEditText(std::string_view text);

// Whether a typed minus sign is taken: only as the first character, and only once.
// caret is the start of the selection (or the cursor when nothing is selected);
// a minus sign inside the selection is replaced by what is typed, so it does not count.
bool IntegerEditAcceptsMinus(std::string_view text, int caret, int selectionLength = 0);

// Whether a typed character is one the key filter lets through (digits and the
// minus sign; the minus sign then still needs IntegerEditAcceptsMinus).
bool IntegerEditAcceptsChar(char32_t ch);

// The value an integer edit settles on when the user leaves it: empty gives
// MinValue; otherwise the parity rule (by the remainder of a division truncated
// towards zero) and then the bounds. A text that is not a number counts as 0.
int32_t IntegerEditExitValue(std::string_view text, const TSettingsItem& item);
