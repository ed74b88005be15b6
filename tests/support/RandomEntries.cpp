#include "support/RandomEntries.h"

#include <iterator>

namespace randomentries {

uint32_t Choices::Below(uint32_t n)
{
    if (n < 2) return 0;
    if (!m_bytes) return m_random() % n;
    uint32_t value = 0;
    for (uint32_t range = 1; range < n && m_at < m_size; range <<= 8) value = value << 8 | m_data[m_at++];
    return value % n;
}

namespace {
const char* const kStrings[] = {"text", "", "42", "a"};
// Numbers that meet the comparisons' tolerance, zero divisors and integer forms.
const char* const kNumbers[] = {"0", "1", "2", "-3", "0.5", "7.25", "1e-11", "100000", "3"};
const char* const kArithmetic[] = {"add", "sub", "mul", "div", "add", "sub", "mul", "div",
                                   "rem", "mod", "and", "or",  "xor", "shl", "shr"};
const char* const kComparisons[] = {"lt", "le", "eq", "ne", "ge", "gt"};
constexpr int kMaxLoopDepth = 2;
constexpr int kMaxNesting = 3;

std::string Id(int n) { return std::to_string(100000 + n); }

// The type an arithmetic instruction pushes for its two operand types, 'x'
// where it raises an error (the run ends there).
char ArithmeticType(const std::string& op, char left, char right)
{
    if (left == 'v' || right == 'v') return 'v';
    if (left == 's' || right == 's') {
        if (op == "add" && left == 's' && right == 's') return 's';
        if (op == "mul" && right == 's' && (left == 'd' || left == 'i')) return 's';
        return 'x';
    }
    const bool logic = op == "and" || op == "or" || op == "xor";
    if (left == 'b' && right == 'b') return logic ? 'b' : 'x';
    if ((left == 'b' && right == 'd') || (left == 'd' && right == 'b')) return op == "and" || op == "or" ? 'd' : 'x';
    if (left == 'b' || right == 'b') return 'x';
    if (left == 'd' || right == 'd') return 'd';
    return left == 'i' && right == 'i' ? 'i' : 'l';
}

// What is open around the statement being written, innermost last.
enum class Open { Loop, Repeat, With };

class EntryWriter {
public:
    EntryWriter(Choices& choices, const Names& names, int entry, int firstScript, int callable, int locals,
                bool script)
        : c(choices), n(names), m_entry(entry), m_firstScript(firstScript), m_callable(callable),
          m_locals(locals), m_script(script), m_maxLoops(script ? 1 : kMaxLoopDepth)
    {
        // Statements use the first locals; the rest count loops.
        m_general = locals == 0 ? 0 : 1 + static_cast<int>(c.Below(static_cast<uint32_t>(locals)));
    }

    std::string Write(int statements)
    {
        m_budget = statements;
        // Games set their locals before reading them; now and then one is read unset.
        for (int i = 0; i < m_general; ++i) {
            if (c.Below(10) == 0) continue;
            Line(std::string("push.d ") + Pick(kNumbers));
            Line("conv.d.v");
            Line("pop.v.v local." + Id(i));
        }
        Block(0, statements);
        return m_out;
    }

private:
    Choices& c;
    const Names& n;
    int m_entry, m_firstScript, m_callable, m_locals;
    bool m_script;
    int m_maxLoops;  // scripts run inside loops: theirs stay shallow, so that every entry ends soon
    int m_general = 0;
    int m_budget = 0;
    int m_labels = 0;
    int m_loops = 0;
    std::vector<Open> m_open;
    std::vector<std::string> m_breakTo;  // the end label of each open loop and repeat
    std::vector<std::string> m_nextTo;   // the label of each open loop's and repeat's next pass
    std::vector<std::string> m_withs;    // the body label of each open with-block
    std::string m_out;

    void Line(const std::string& text) { m_out += text + "\n"; }
    std::string Label() { return "l" + std::to_string(m_labels++); }
    template <size_t N>
    const char* Pick(const char* const (&list)[N])
    {
        return list[c.Below(N)];
    }

    // A variable as a store names it: a local, an instance variable of self or a global.
    std::string Variable()
    {
        const uint32_t kind = c.Below(m_general > 0 ? 3 : 2);
        if (kind == 2) return "local." + Id(static_cast<int>(c.Below(m_general)));
        if (kind == 1) return "global." + Id(static_cast<int>(c.Below(kGlobals)));
        return "self." + Id(static_cast<int>(c.Below(kSelfVariables)));
    }
    // Pushes a variable's value, in the fast form where there is one.
    void PushVariable(const std::string& name)
    {
        const std::string id = name.substr(name.find('.') + 1);
        const bool fast = c.Below(4) != 0;
        if (fast && name.rfind("local.", 0) == 0) Line("pushl " + id);
        else if (fast && name.rfind("global.", 0) == 0) Line("pushg " + id);
        else Line("push.v " + name);
    }

    char Leaf()
    {
        switch (c.Below(m_script && n.argument0 >= 0 ? 16 : 14)) {
        case 0:
        case 1:
            Line(std::string("push.d ") + Pick(kNumbers));
            Line("conv.d.v");
            return 'v';
        case 2: Line(std::string("push.d ") + Pick(kNumbers)); return 'd';
        case 3:
            Line(c.Below(2) ? "pushi " + std::to_string(static_cast<int>(c.Below(7)) - 2)
                            : "push.i " + std::to_string(static_cast<int>(c.Below(100)) - 3));
            return 'i';
        case 4: Line("push.l " + std::to_string(static_cast<int64_t>(c.Below(9)) * 1000000000LL - 4)); return 'l';
        case 5: Line(c.Below(2) ? "push.b true" : "push.b false"); return 'b';
        case 6:
            Line("push.s " + std::to_string(c.Below(std::size(kStrings))));
            if (c.Below(3) == 0) return 's';
            Line("conv.s.v");
            return 'v';
        case 14: PushArgument(); return 'v';
        case 15: Line("pushb " + std::to_string(n.argumentCount)); return 'v';
        default: PushVariable(Variable()); return 'v';
        }
    }

    // Arguments as values, the last pushed first as compilers do.
    int Arguments(int depth, int most)
    {
        const int count = static_cast<int>(c.Below(static_cast<uint32_t>(most) + 1));
        for (int i = 0; i < count; ++i) Value(depth + 1);
        return count;
    }
    void CallScript(int depth)
    {
        const int script = static_cast<int>(c.Below(static_cast<uint32_t>(m_callable)));
        // Mostly the arguments the scripts read; now and then fewer.
        const int count = c.Below(4) ? 2 + static_cast<int>(c.Below(2)) : static_cast<int>(c.Below(2));
        for (int i = 0; i < count; ++i) Value(depth + 1);
        Line("call.i " + std::to_string(100000 + m_firstScript + script) + " " + std::to_string(count));
    }
    void CallPrint(int depth)
    {
        const int count = Arguments(depth, 3);
        Line("call.i " + std::to_string(n.print) + " " + std::to_string(count));
    }

    char Expression(int depth)
    {
        const uint32_t kind = depth >= 3 ? 0 : c.Below(10);
        if (kind <= 3) return Leaf();
        if (kind <= 6) {
            const char* op = Pick(kArithmetic);
            const char left = Operand(depth + 1), right = Operand(depth + 1);
            Line(std::string(op) + "." + right + "." + left);
            const char type = ArithmeticType(op, left, right);
            return type == 'x' ? 'v' : type;
        }
        if (kind == 7) {
            const char left = Expression(depth + 1), right = Expression(depth + 1);
            Line(std::string("set.") + right + "." + left + " " + Pick(kComparisons));
            return 'b';
        }
        if (kind == 8) {
            const char type = Expression(depth + 1);
            Line(std::string(c.Below(2) ? "neg." : "not.") + type);
            return type;
        }
        if (m_callable > 0 && c.Below(2)) CallScript(depth);
        else CallPrint(depth);
        return 'v';
    }
    // An operand of arithmetic: a comparison's bool mostly made a value first.
    char Operand(int depth)
    {
        const char type = Expression(depth);
        if (type != 'b' || c.Below(4) == 0) return type;
        Line("conv.b.v");
        return 'v';
    }
    // An expression as a value, as stores of values and arguments take it.
    void Value(int depth)
    {
        const char type = Expression(depth);
        if (type != 'v') Line(std::string("conv.") + type + ".v");
    }
    // A condition: a comparison, or any expression converted to a bool.
    // A script's argument pushed, as a script reads it.
    void PushArgument() { Line("pushb " + std::to_string(n.argument0 + static_cast<int32_t>(c.Below(3)))); }
    void Condition(int depth)
    {
        // Now and then a script tests an argument against a number, as a
        // recursive script does.
        if (m_script && n.argument0 >= 0 && c.Below(8) == 0) {
            PushArgument();
            const bool whole = c.Below(2);
            Line(whole ? "pushi " + std::to_string(c.Below(5)) : std::string("push.d ") + Pick(kNumbers));
            Line(std::string("set.") + (whole ? "i" : "d") + ".v " + Pick(kComparisons));
            return;
        }
        const char type = Expression(depth);
        if (type != 'b') Line(std::string("conv.") + type + ".b");
    }

    // The loop counter of the current loop depth: a local the statements do
    // not use, else a global of this entry and depth alone.
    std::string Counter()
    {
        if (m_general + m_loops < m_locals) return "local." + Id(m_general + m_loops);
        return "global." + Id(kGlobals + m_entry * kMaxLoopDepth + m_loops);
    }
    void SetCounter(const std::string& counter)
    {
        if (c.Below(3)) {
            Line("push.d 0");
            Line("conv.d.v");
            Line("pop.v.v " + counter);
        } else {
            Line("pushi 0");
            Line("pop.v.i " + counter);
        }
    }
    void CountUp(const std::string& counter)
    {
        PushVariable(counter);
        if (c.Below(3)) {
            Line("push.d 1");
            Line("conv.d.v");
            Line("add.v.v");
        } else {
            Line("push.i 1");
            Line("add.i.v");
        }
        Line("pop.v.v " + counter);
    }
    // The counter below a bound of 0 to 2.
    void Below(const std::string& counter)
    {
        const std::string bound = std::to_string(c.Below(3));
        PushVariable(counter);
        if (c.Below(3)) {
            Line("push.d " + bound);
            Line("conv.d.v");
            Line("set.v.v lt");
        } else {
            Line("pushi " + bound);
            Line("set.i.v lt");
        }
    }

    void Body(int depth, Open open, const std::string& breakTo, const std::string& nextTo)
    {
        m_open.push_back(open);
        m_breakTo.push_back(breakTo);
        m_nextTo.push_back(nextTo);
        Block(depth + 1, 4);
        m_open.pop_back();
        m_breakTo.pop_back();
        m_nextTo.pop_back();
    }

    void Loop(int depth)
    {
        const std::string counter = Counter();
        ++m_loops;
        SetCounter(counter);
        const std::string top = Label(), end = Label(), next = Label();
        switch (c.Below(3)) {
        case 0:  // while: the test first
            Line(top + ":");
            Below(counter);
            Line("bf " + end);
            Body(depth, Open::Loop, end, next);
            Line(next + ":");
            CountUp(counter);
            Line("b " + top);
            Line(end + ":");
            break;
        case 1: {  // the test last, reached first by a branch to it
            const std::string test = Label();
            Line("b " + test);
            Line(top + ":");
            Body(depth, Open::Loop, end, next);
            Line(next + ":");
            CountUp(counter);
            Line(test + ":");
            Below(counter);
            Line("bt " + top);
            Line(end + ":");
            break;
        }
        default:  // do ... until: the body at least once
            Line(top + ":");
            Body(depth, Open::Loop, end, next);
            Line(next + ":");
            CountUp(counter);
            Below(counter);
            Line("bt " + top);
            Line(end + ":");
            break;
        }
        --m_loops;
    }

    void Repeat(int depth)
    {
        const std::string top = Label(), end = Label(), next = Label();
        if (c.Below(2)) {
            Line("push.d " + std::to_string(c.Below(3)));
            Line("conv.d.i");
        } else {
            Line("pushi " + std::to_string(c.Below(3)));
        }
        Line("dup.i 0");
        Line("pushi 0");
        Line("set.i.i le");
        Line("bt " + end);
        Line(top + ":");
        ++m_loops;
        Body(depth, Open::Repeat, end, next);
        --m_loops;
        Line(next + ":");
        Line("push.i 1");
        Line("sub.i.i");
        Line("dup.i 0");
        Line("conv.i.b");
        Line("bt " + top);
        Line(end + ":");
        Line("popz.i");
    }

    void With(int depth)
    {
        static const int32_t kTargets[] = {-1, -2, -3};
        const uint32_t pick = c.Below(5);
        const int32_t target = pick < 3 ? kTargets[pick] : pick == 3 ? n.withObject : n.emptyObject;
        Line("pushi " + std::to_string(target));
        const std::string body = Label(), end = Label();
        Line("pushenv " + end);
        Line(body + ":");
        m_withs.push_back(body);
        Body(depth, Open::With, "", "");
        m_withs.pop_back();
        Line(end + ":");
        Line("popenv " + body);
    }

    // Leaves every open block as exit and return do.
    void CloseAll()
    {
        size_t withs = m_withs.size();
        for (size_t i = m_open.size(); i-- > 0;) {
            if (m_open[i] == Open::With) Line("popenv " + m_withs[--withs] + " exit");
            else if (m_open[i] == Open::Repeat) Line("popz.i");
        }
    }

    void Statement(int depth)
    {
        --m_budget;
        const bool nest = depth < kMaxNesting;
        switch (c.Below(20)) {
        case 0:
        case 1:
        case 2:
        case 3: {  // an assignment of any type of value
            const std::string target = Variable();
            const char type = Expression(1);
            Line(std::string("pop.v.") + type + " " + target);
            return;
        }
        case 4:
        case 5: {  // an assignment of a value
            const std::string target = Variable();
            Value(1);
            Line("pop.v.v " + target);
            return;
        }
        case 6:
        case 7: {  // x op= expression
            const std::string target = Variable();
            PushVariable(target);
            const char type = Expression(2);
            Line(std::string(Pick(kArithmetic)) + "." + type + ".v");
            Line("pop.v.v " + target);
            return;
        }
        case 8:
            CallPrint(1);
            Line("popz.v");
            return;
        case 9:
            if (m_callable > 0) CallScript(1);
            else CallPrint(1);
            Line("popz.v");
            return;
        case 10:
        case 11: {
            if (!nest) return;
            const std::string otherwise = Label(), end = Label();
            Condition(1);
            Line("bf " + otherwise);
            Block(depth + 1, 4);
            if (c.Below(2)) {
                Line("b " + end);
                Line(otherwise + ":");
                Block(depth + 1, 4);
                Line(end + ":");
            } else {
                Line(otherwise + ":");
            }
            return;
        }
        case 12:
        case 13:
            if (nest && m_loops < m_maxLoops) Loop(depth);
            return;
        case 14:
            if (nest && m_loops < m_maxLoops) Repeat(depth);
            return;
        case 15:
            if (nest) With(depth);
            return;
        case 16:  // break or continue, out of the innermost loop when no with-block lies between
            if (!m_breakTo.empty() && !m_breakTo.back().empty())
                Line("b " + (c.Below(2) ? m_breakTo.back() : m_nextTo.back()));
            return;
        case 17:
            if (c.Below(2)) return;
            CloseAll();
            Line("exit.i");
            return;
        case 18:
            if (c.Below(2) || !m_open.empty()) return;
            if (m_script && n.argument0 >= 0 && c.Below(4) == 0) PushArgument();
            else Value(1);
            Line("ret.v");
            return;
        default:
            if (c.Below(4) == 0) Line("call.i " + std::to_string(n.fail) + " 0\npopz.v");
            return;
        }
    }

    // Up to most statements; a zero choice (and a fuzz input's end) closes the block.
    void Block(int depth, int most)
    {
        for (int i = 0; i < most && m_budget > 0 && c.Below(6) != 0; ++i) Statement(depth);
    }
};
}  // namespace

Program Generate(Choices& choices, const Names& names)
{
    static const uint16_t kLocals[] = {0, 0, 1, 2, 3, 4, 6};
    Program program;
    program.strings.assign(std::begin(kStrings), std::end(kStrings));
    program.locals = kLocals[choices.Below(std::size(kLocals))];
    program.objectMode = choices.Below(5) == 0;
    program.localsObject = choices.Below(3) == 0;
    const int mains = program.mains = 1 + static_cast<int>(choices.Below(6));
    const int scripts = static_cast<int>(choices.Below(kMaxScripts + 1));
    for (int i = 0; i < mains; ++i)
        program.entries.push_back(
            EntryWriter(choices, names, i, mains, scripts, program.locals, false).Write(10));
    // Script k calls only scripts below k.
    for (int k = 0; k < scripts; ++k)
        program.entries.push_back(EntryWriter(choices, names, mains + k, mains, k, program.locals, true).Write(5));
    return program;
}

}  // namespace randomentries
