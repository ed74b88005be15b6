#pragma once
// Builders of object-mode game code for tests, beside gamecode's: a value
// shown in the log, and an object's members and keyed elements with their
// stores, each leaving its value on the stack where it has one.
#include <string>

#include "support/GameCode.h"

namespace objectcode {

inline const std::string kShow = "call.i @show_debug_message 1\npopz.v\n";
inline std::string Shown(const std::string& value) { return value + kShow; }
inline std::string Put(const std::string& global, const std::string& value) { return gamecode::Set(global, value); }
inline std::string Drop(const std::string& value) { return value + "popz.v\n"; }

// object.name and its store.
inline std::string Member(const std::string& object, const std::string& name)
{
    return object + "push.v -9.$" + name + "\n";
}
inline std::string SetMember(const std::string& object, const std::string& name, const std::string& value)
{
    return value + object + "pop.v.v -9.$" + name + "\n";
}

// object[key] and its store; key is code that pushes the key.
inline std::string ByKey(const std::string& object, const std::string& key)
{
    return key + object + "push.v -10.$key\n";
}
inline std::string SetByKey(const std::string& object, const std::string& key, const std::string& value)
{
    return value + key + object + "pop.v.v -10.$key\n";
}

}  // namespace objectcode
