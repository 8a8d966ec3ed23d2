#pragma once
// The catalogue of the application's settings: every option with its INI
// section, key and default, and how the generated dialog shows it.
#include <functional>

class TSettings;

// Declares the whole catalogue on a fresh collection, before anything else
// reads a setting, so the defaults here are the ones in force. UpdateAutoStart
// is called once, as soon as the autostart option has its stored value.
void InitSettings(TSettings& Settings, const std::function<void()>& UpdateAutoStart);
