#pragma once
// Builders of assembler text (tools/gamedata/Assembler.h) for the game code
// of tests: values, global variables, calls and loops, each leaving its
// value on the stack where it has one.
#include <cstdio>
#include <string>
#include <vector>

namespace gamecode {

inline std::string Text(const std::string& text)
{
    return "push.s \"" + text + "\"\nconv.s.v\n";
}

// Code that makes a text of any bytes: runs of plain characters as game
// strings, the double quote and control characters through chr.
inline std::string Bytes(const std::string& text)
{
    std::string code, run;
    int parts = 0;
    const auto add = [&](const std::string& part) { code += part + (parts++ ? "add.v.v\n" : ""); };
    for (unsigned char c : text) {
        if (c >= 0x20 && c != '"' && c != 0x7F) {
            run += static_cast<char>(c);
            continue;
        }
        if (!run.empty()) add(Text(run));
        run.clear();
        add("push.d " + std::to_string(c) + "\nconv.d.v\ncall.i @chr 1\n");
    }
    if (!run.empty() || parts == 0) add(Text(run));
    return code;
}

inline std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return "push.d " + std::string(text) + "\nconv.d.v\n";
}

inline std::string Var(const std::string& name)
{
    return "push.v global.$" + name + "\n";
}

// A call whose arguments are pushed last first; its result stays on the stack.
inline std::string Call(const std::string& function, const std::vector<std::string>& args)
{
    std::string code;
    for (auto it = args.rbegin(); it != args.rend(); ++it) code += *it;
    return code + "call.i @" + function + " " + std::to_string(args.size()) + "\n";
}

// A call whose result is dropped.
inline std::string Do(const std::string& function, const std::vector<std::string>& args)
{
    return Call(function, args) + "popz.v\n";
}

inline std::string Set(const std::string& name, const std::string& value)
{
    return value + "pop.v.v global.$" + name + "\n";
}

// Runs body count times with global.$<counter> going 0, 1, ...; label names
// the loop's labels, unique within the code entry.
inline std::string Repeat(const std::string& counter, double count, const std::string& body,
                          const std::string& label)
{
    return Set(counter, Number(0)) + label + ":\n" + body + Set(counter, Var(counter) + Number(1) + "add.v.v\n") +
           Var(counter) + Number(count) + "set.v.v lt\nbt " + label + "\n";
}

// A label no other code built in this process uses. Code holding labels
// goes once into a code entry: a second use is built again, or its
// branches would all land at one copy.
inline std::string NewLabel(const std::string& stem)
{
    static int count = 0;
    return stem + std::to_string(++count);
}

// Runs then when the two values pushed are equal.
inline std::string IfEqual(const std::string& a, const std::string& b, const std::string& then)
{
    const std::string skip = NewLabel("skip");
    return a + b + "set.v.v eq\nbf " + skip + "\n" + then + skip + ":\n";
}

// with (target) { body }: target is code that pushes the target.
inline std::string WithTarget(const std::string& target, const std::string& body)
{
    const std::string start = NewLabel("with"), done = NewLabel("withdone");
    return target + "conv.v.i\npushenv " + done + "\n" + start + ":\n" + body + done + ":\npopenv " + start + "\n";
}

// The values joined with spaces, as one text.
inline std::string SpaceJoined(const std::vector<std::string>& values)
{
    std::string code;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string text = values[i] + "call.i @string 1\n";
        code += i == 0 ? text : Text(" ") + "add.v.v\n" + text + "add.v.v\n";
    }
    return values.empty() ? Text("") : code;
}

// for (counter = from; counter < count; counter++) body, with code that
// pushes the count; each loop's labels are its own.
inline std::string For(const std::string& counter, double from, const std::string& count, const std::string& body)
{
    const std::string label = NewLabel("for");
    return Set(counter, Number(from)) + "b " + label + "_test\n" + label + ":\n" + body +
           Set(counter, Var(counter) + Number(1) + "add.v.v\n") + label + "_test:\n" + Var(counter) + count +
           "set.v.v lt\nbt " + label + "\n";
}

// Opens the game's own TCP server (raw or not) on the first port from 20000
// up that it can bind, keeping the port in variable (such as "self.100009"):
// the game binds, then knows the port it got, whatever else takes ports
// meanwhile. The ports lie below those the system hands out for port 0, so
// a port a test keeps reserved is never among them.
inline std::string OwnServer(bool raw, int maximumClients, const std::string& variable)
{
    const std::string loop = NewLabel("bind"), bound = NewLabel("bound");
    return Number(20000) + "pop.v.v " + variable + "\n" + loop + ":\n" + Number(maximumClients) + "push.v " +
           variable + "\n" + Number(0) + "call.i @network_create_server" + (raw ? "_raw" : "") + " 3\n" +
           Number(0) + "set.v.v lt\nbf " + bound + "\npush.v " + variable + "\n" + Number(1) + "add.v.v\npop.v.v " +
           variable + "\nb " + loop + "\n" + bound + ":\n";
}

// The number an environment variable holds.
inline std::string EnvironmentNumber(const std::string& name)
{
    return Text(name) + "call.i @environment_get_variable 1\ncall.i @real 1\n";
}

// show_debug_message(tag + string(value)).
inline std::string Show(const std::string& tag, const std::string& value)
{
    return Do("show_debug_message", {Text(tag) + value + "call.i @string 1\nadd.v.v\n"});
}

}  // namespace gamecode
