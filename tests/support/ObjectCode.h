#pragma once
// Builders of object-mode game code for tests, beside gamecode's: a value
// shown in the log, and an object's members and keyed elements with their
// stores, each leaving its value on the stack where it has one.
#include <string>
#include <utility>
#include <vector>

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

// [values...], an array of numbers.
inline std::string Numbers(const std::vector<double>& values)
{
    std::vector<std::string> items;
    for (double v : values) items.push_back(gamecode::Number(v));
    return gamecode::Call("@@NewArray@@", items);
}

// {name: value, ...}.
inline std::string Obj(const std::vector<std::pair<std::string, std::string>>& members)
{
    std::vector<std::string> arguments;
    for (const auto& [name, value] : members) {
        arguments.push_back(gamecode::Text(name));
        arguments.push_back(value);
    }
    return gamecode::Call("@@NewObject@@", arguments);
}

// fn.call(self, arguments...) of a function value; object.name(arguments...),
// the object's code run once and its value kept for this.
inline std::string Apply(const std::string& function, const std::string& self,
                         const std::vector<std::string>& arguments)
{
    std::string code;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) code += *it;
    return code + self + function + "call.v 0 " + std::to_string(arguments.size()) + "\n";
}
inline std::string Method(const std::string& object, const std::string& name,
                          const std::vector<std::string>& arguments)
{
    return Apply(Member("dup.v 0\n", name), object, arguments);
}
// Object.name(arguments...).
inline std::string ObjectFn(const std::string& name, const std::vector<std::string>& arguments)
{
    return Method(gamecode::Var("Object"), name, arguments);
}
inline std::string Join(const std::string& array, const std::string& separator = ",")
{
    return Method(array, "join", {gamecode::Text(separator)});
}

}  // namespace objectcode
