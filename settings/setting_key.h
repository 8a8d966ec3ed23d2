#pragma once
// A setting as the program names it: its INI section and key and its one
// default, typed by its value. Readers and writers name a key instead of
// repeating the strings and a default of their own.
#include <cstdint>

template <class T>
struct TSettingKey {
    const char* Section;
    const char* Name;
    T Default;
};

using TBoolKey = TSettingKey<bool>;
using TIntKey = TSettingKey<int32_t>;
using TStrKey = TSettingKey<const char*>;
