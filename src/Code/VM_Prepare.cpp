#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Base/MemoryManager.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Main.h"
#include "GameData/GameHeader.h"

namespace {
uint32_t WordAt(const uint32_t* code, int32_t offset)
{
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(code) + offset, 4);
    return word;
}

VMHandler HandlerOf(const VMHandlerSet& set, uint32_t word, uint32_t operand)
{
    const uint32_t opcode = word >> 24;
    if (std::strcmp(VM_OpcodeName(opcode), "unknown") == 0) return set.badInstruction;
    const int first = static_cast<int>((word >> 16) & 0xF);
    const int second = static_cast<int>((word >> 20) & 0xF);
    // Object-mode games throw on an unset store, which only the general pop does.
    if (opcode == VMO_POP && first == VMT_VAR && second == VMT_VAR && static_cast<int16_t>(word & 0xFFFF) == -7 &&
        !ObjectMode)
        return set.popLocalFast;
    if (opcode == VMO_CONV && (word & 0xF00) == 0 && ((word >> 16) & 0xFF) == 0x52) return set.convIntToVar;
    if (opcode == VMO_CONV && (word & 0xF00) == 0 && ((word >> 16) & 0xFF) == 0x50) return set.convDoubleToVar;
    const uint32_t comparison = (word >> 8) & 0xF;
    if (opcode == VMO_SET && first == VMT_VAR && second == VMT_VAR && comparison >= 1 && comparison <= 6)
        return set.compareValues;
    if (opcode == VMO_CALL && first == VMT_INT) {
        const int32_t id = static_cast<int32_t>(operand);
        if (id >= 0 && id < CALLID_SCRIPT_BASE) return set.callBuiltin;
        if (id >= CALLID_SCRIPT_BASE && id <= CALLID_EXTENSION_BASE && id != CALLID_SCRIPT_EXECUTE)
            return set.callScript;
        // Extensions, script_execute and ids of nothing (the general call reports them).
        return set.callGeneral;
    }
    return set.byIndex[opcode & 0x1F];
}

// A number constant: "push.d" with its operand, then "conv.d.v".
bool PushesDoubleValue(uint32_t word, const uint32_t* code, int32_t at, int32_t size)
{
    if ((word >> 24) != VMO_PUSH || ((word >> 16) & 0xF) != VMT_DOUBLE || at + 16 > size) return false;
    const uint32_t next = WordAt(code, at + 12);
    return (next >> 24) == VMO_CONV && (next & 0xF00) == 0 && ((next >> 16) & 0xFF) == 0x50;
}

// Arithmetic on two values whose result the next instruction pops into a local.
bool StoresArithmeticInLocal(uint32_t word, const uint32_t* code, int32_t at, int32_t size)
{
    const uint32_t opcode = word >> 24;
    if (opcode != VMO_ADD && opcode != VMO_SUB && opcode != VMO_MUL && opcode != VMO_DIV) return false;
    if ((word & 0xFF0F00u) != 0x550000u || at + 12 > size) return false;
    const uint32_t next = WordAt(code, at + 4);
    return (next >> 24) == VMO_POP && ((next >> 16) & 0xFF) == 0x55 && static_cast<int16_t>(next & 0xFFFF) == -7;
}

// The instructions from one position, as the step builder reads them.
struct Reader {
    const uint32_t* code;
    int32_t size;
    const int32_t* indexMap;

    bool Has(int32_t at, int32_t bytes) const { return at >= 0 && at + bytes <= size; }
    uint32_t Word(int32_t at) const { return WordAt(code, at); }
    // The local slot of a "pushl" of a value at at, -1 for anything else.
    int32_t PushedLocal(int32_t at) const
    {
        if (!Has(at, 8) || (Word(at) >> 24) != VMO_PUSHL || ((Word(at) >> 16) & 0xF) != VMT_VAR) return -1;
        const int32_t slot = static_cast<int32_t>(Word(at + 4) & VMREF_ID_MASK) - VARIABLE_ID_BASE;
        return slot >= 0 ? slot : -1;
    }
    bool PushesNumber(int32_t at) const { return Has(at, 16) && PushesDoubleValue(Word(at), code, at, size); }
    double Number(int32_t at) const
    {
        double d;
        std::memcpy(&d, reinterpret_cast<const uint8_t*>(code) + at + 4, 8);
        return d;
    }
    // A number constant pushed as a typed item at at ("pushi", "push.i", or
    // "push.d" without the conversion to a value): its bytes of code, its
    // number and its type; 0 for anything else.
    int32_t TypedNumber(int32_t at, double* number, uint32_t* type) const
    {
        if (!Has(at, 4) || PushesNumber(at)) return 0;
        const uint32_t word = Word(at), opcode = word >> 24, first = (word >> 16) & 0xF;
        if (opcode == VMO_PUSHI && first == VMT_INT) {
            *type = VMT_INT;
            *number = static_cast<int16_t>(word & 0xFFFF);
            return 4;
        }
        if (opcode != VMO_PUSH || (first != VMT_INT && first != VMT_DOUBLE) || !Has(at, first == VMT_INT ? 8 : 12))
            return 0;
        *type = first;
        if (first == VMT_INT) {
            *number = static_cast<int32_t>(Word(at + 4));
            return 8;
        }
        *number = Number(at);
        return 12;
    }
    // The arithmetic opcode of "add", "sub", "mul" or "div" of a value and
    // an item of type right (on top) at at, 0 for anything else.
    uint8_t Arithmetic(int32_t at, uint32_t right = VMT_VAR) const
    {
        if (!Has(at, 4)) return 0;
        const uint32_t word = Word(at), opcode = word >> 24;
        if (opcode != VMO_ADD && opcode != VMO_SUB && opcode != VMO_MUL && opcode != VMO_DIV) return 0;
        return (word & 0xFF0F00u) == (0x50u | right) << 16 ? static_cast<uint8_t>(opcode) : 0;
    }
    // The comparison form (1..6) of a "set" of a value and an item of type
    // right (on top) at at, 0 for anything else.
    uint8_t Comparison(int32_t at, uint32_t right = VMT_VAR) const
    {
        if (!Has(at, 4)) return 0;
        const uint32_t word = Word(at), form = (word >> 8) & 0xF;
        if ((word >> 24) != VMO_SET || ((word >> 16) & 0xFF) != (0x50u | right) || form < 1 || form > 6) return 0;
        return static_cast<uint8_t>(form);
    }
    // The local slot of a "pop" of a value into a plain local at at, -1 for anything else.
    int32_t StoredLocal(int32_t at) const
    {
        if (!Has(at, 8)) return -1;
        const uint32_t word = Word(at), ref = Word(at + 4);
        if ((word >> 24) != VMO_POP || ((word >> 16) & 0xFF) != 0x55 || static_cast<int16_t>(word & 0xFFFF) != -7 ||
            !(ref & VMREF_NO_INDEX) || !(ref & VMREF_SCOPE_IN_WORD))
            return -1;
        const int32_t slot = static_cast<int32_t>(ref & VMREF_ID_MASK) - VARIABLE_ID_BASE;
        return slot >= 0 ? slot : -1;
    }
    // The instruction index a branch word at at goes to, -1 when it leaves the code.
    int32_t Target(int32_t at) const
    {
        const int64_t target = at + static_cast<int64_t>(static_cast<int32_t>(Word(at) << 9) >> 9) * 4;
        if (target < 0 || target > size || (target & 3)) return -1;
        return indexMap[target / 4];
    }
    // Whether the word at at is "bt" or "bf" with a target in the code.
    bool ConditionalBranch(int32_t at) const
    {
        if (!Has(at, 4)) return false;
        const uint32_t opcode = Word(at) >> 24;
        return (opcode == VMO_BT || opcode == VMO_BF) && Target(at) >= 0;
    }
};

// An operand as the operand-form steps take it.
struct Operand {
    uint8_t source = VM_SOURCE_STACK;
    uint8_t type = VMT_VAR;     // what the push leaves: a value, or a real or int item
    int32_t id = 0;             // slot or argument number
    double number = 0;
    int64_t item = 0;
    int32_t bytes = 0;          // of code
    int32_t instructions = 0;
};

// The variable a plain reference names (no index, no scope on the stack), by
// the scope in the word: false for every other form.
bool PlainVariable(uint32_t word, uint32_t ref, uint8_t* source, int32_t* id)
{
    if (!(ref & VMREF_NO_INDEX) || !(ref & VMREF_SCOPE_IN_WORD) || (ref & VMREF_SCOPE_INSTANCE)) return false;
    *id = static_cast<int32_t>(ref & VMREF_ID_MASK) - VARIABLE_ID_BASE;
    if (*id < 0) return false;
    switch (static_cast<int16_t>(word & 0xFFFF)) {
    case -7: *source = VM_SOURCE_LOCAL; return true;
    case -5: *source = VM_SOURCE_GLOBAL; return true;
    case -1: *source = VM_SOURCE_SELF; return true;
    default: return false;
    }
}

// The argument number of a built-in variable "argument0".."argument15", -1 for any other.
int32_t ArgumentNumber(int32_t id)
{
    if (id < 0 || id >= Variable_BuiltIn_Count()) return -1;
    const char* name = Variable_BuiltIn_Name(id);
    if (std::strncmp(name, "argument", 8) != 0) return -1;
    const char* digits = name + 8;
    if (digits[0] < '0' || digits[0] > '9') return -1;
    if (!digits[1]) return digits[0] - '0';
    if (digits[0] == '1' && digits[1] >= '0' && digits[1] <= '5' && !digits[2]) return 10 + digits[1] - '0';
    return -1;
}

// The push at at as an operand (a variable, or a constant with the
// conversion to a value that may follow it); false for any other instruction.
bool SourceAt(const Reader& r, int32_t at, Operand* out)
{
    if (!r.Has(at, 4)) return false;
    const uint32_t word = r.Word(at), opcode = word >> 24;
    const int type = static_cast<int>((word >> 16) & 0xF);
    *out = Operand{};
    out->instructions = 1;
    if (opcode == VMO_PUSHI || (opcode == VMO_PUSH && type == VMT_ERROR)) {
        out->source = VM_SOURCE_CONSTANT;
        out->type = VMT_INT;
        out->item = static_cast<int16_t>(word & 0xFFFF);
        out->bytes = 4;
    } else if (opcode == VMO_PUSH && (type == VMT_INT || type == VMT_DOUBLE) && r.Has(at, type == VMT_INT ? 8 : 12)) {
        out->source = VM_SOURCE_CONSTANT;
        out->type = static_cast<uint8_t>(type);
        if (type == VMT_INT) {
            out->item = static_cast<int32_t>(r.Word(at + 4));
            out->bytes = 8;
        } else {
            std::memcpy(&out->item, reinterpret_cast<const uint8_t*>(r.code) + at + 4, 8);
            out->bytes = 12;
        }
    } else if ((opcode == VMO_PUSHL || opcode == VMO_PUSHG || opcode == VMO_PUSH) && type == VMT_VAR && r.Has(at, 8)) {
        const uint32_t ref = r.Word(at + 4);
        out->bytes = 8;
        out->id = static_cast<int32_t>(ref & VMREF_ID_MASK) - VARIABLE_ID_BASE;
        if (opcode == VMO_PUSHL) out->source = VM_SOURCE_LOCAL;
        else if (opcode == VMO_PUSHG) out->source = VM_SOURCE_GLOBAL;
        else if (!PlainVariable(word, ref, &out->source, &out->id)) return false;
        return out->id >= 0;
    } else if (opcode == VMO_PUSHB && type == VMT_VAR && r.Has(at, 8)) {
        out->source = VM_SOURCE_ARGUMENT;
        out->id = ArgumentNumber(static_cast<int32_t>(r.Word(at + 4) & VMREF_ID_MASK));
        out->bytes = 8;
        return out->id >= 0;
    } else {
        return false;
    }
    // A constant: its number, and the conversion to a value after it.
    if (out->type == VMT_INT) out->number = static_cast<double>(static_cast<int32_t>(out->item));
    else std::memcpy(&out->number, &out->item, 8);
    if (r.Has(at + out->bytes, 4)) {
        const uint32_t next = r.Word(at + out->bytes);
        if ((next >> 24) == VMO_CONV && (next & 0xF00) == 0 && ((next >> 16) & 0xFF) == (0x50u | out->type)) {
            out->type = VMT_VAR;
            out->bytes += 4;
            out->instructions = 2;
        }
    }
    return true;
}

// Operand types the operand-form steps compute with: reals, and ints beside a real.
bool NumberType(int type) { return type == VMT_VAR || type == VMT_DOUBLE || type == VMT_INT; }

// A "pop" of the top item (of a number type) into a plain variable at at.
bool StoreAt(const Reader& r, int32_t at, uint8_t* destination, int32_t* id, uint8_t* type)
{
    if (!r.Has(at, 8)) return false;
    const uint32_t word = r.Word(at);
    if ((word >> 24) != VMO_POP || ((word >> 16) & 0xF) != VMT_VAR || !NumberType((word >> 20) & 0xF)) return false;
    *type = static_cast<uint8_t>((word >> 20) & 0xF);
    return PlainVariable(word, r.Word(at + 4), destination, id);
}

// The operand-form step at at: operands (up to two pushes, the rest taken
// off the stack) and arithmetic (stored or not) or a comparison with its
// branch; else a push or a store alone. False when none fits.
bool BuildOperandStep(const Reader& r, int32_t at, int32_t index, VMStep* step)
{
    Operand a, b, pushed[2];
    int32_t after = at, instructions = 0, count = 0;
    while (count < 2 && SourceAt(r, after, &pushed[count])) {
        after += pushed[count].bytes;
        instructions += pushed[count].instructions;
        ++count;
    }
    // What the operation finds on top: the last push, or the stack.
    if (count == 2) {
        a = pushed[0];
        b = pushed[1];
    } else if (count == 1) {
        b = pushed[0];
    }
    *step = VMStep{};
    step->index = index;
    step->at = at;
    step->top = -1;
    auto operands = [&](uint8_t leftType, uint8_t rightType) {
        if (a.source == VM_SOURCE_STACK) a.type = leftType;
        if (b.source == VM_SOURCE_STACK) b.type = rightType;
        if (a.type != leftType || b.type != rightType || !NumberType(leftType) || !NumberType(rightType) ||
            (leftType == VMT_INT && rightType == VMT_INT) ||
            (a.source == VM_SOURCE_CONSTANT && b.source == VM_SOURCE_CONSTANT))
            return false;
        step->sourceA = a.source;
        step->sourceB = b.source;
        step->typeA = a.type;
        step->typeB = b.type;
        step->a = a.id;
        step->b = b.id;
        step->number = a.source == VM_SOURCE_CONSTANT ? a.number : b.number;
        step->resultType = leftType == VMT_VAR || rightType == VMT_VAR ? VMT_VAR : VMT_DOUBLE;
        return true;
    };
    auto local = [&](uint8_t source, int32_t id) {
        if (source == VM_SOURCE_LOCAL) step->top = std::max(step->top, id);
    };
    auto finish = [&](VMStepKind kind, int32_t total) {
        step->kind = kind;
        step->next = index + total;
        local(step->sourceA, step->a);
        local(step->sourceB, step->b);
        local(step->destination, step->c);
        return true;
    };
    if (r.Has(after, 4)) {
        const uint32_t word = r.Word(after), opcode = word >> 24;
        const auto right = static_cast<uint8_t>((word >> 16) & 0xF), left = static_cast<uint8_t>((word >> 20) & 0xF);
        const bool arithmetic = opcode == VMO_ADD || opcode == VMO_SUB || opcode == VMO_MUL || opcode == VMO_DIV;
        const uint32_t form = (word >> 8) & 0xF;
        if (arithmetic && (word & 0xF00) == 0 && operands(left, right)) {
            step->op = static_cast<uint8_t>(opcode);
            uint8_t stored = 0;
            if (StoreAt(r, after + 4, &step->destination, &step->c, &stored) && stored == step->resultType)
                return finish(VM_STEP_OPERATE, instructions + 2);
            step->destination = VM_SOURCE_STACK;
            step->c = 0;
            return finish(VM_STEP_OPERATE, instructions + 1);
        }
        if (opcode == VMO_SET && form >= 1 && form <= 6 && r.ConditionalBranch(after + 4) && operands(left, right)) {
            step->op = static_cast<uint8_t>(form);
            step->taken = VM_BranchOutcomes(form, (r.Word(after + 4) >> 24) == VMO_BT);
            step->target = r.Target(after + 4);
            return finish(VM_STEP_TEST_BRANCH, instructions + 2);
        }
    }
    if (count > 0) {
        step->sourceA = pushed[0].source;
        step->typeA = pushed[0].type;
        step->a = pushed[0].id;
        step->number = pushed[0].number;
        step->item = pushed[0].item;
        return finish(VM_STEP_PUSH_SOURCE, pushed[0].instructions);
    }
    if (StoreAt(r, at, &step->destination, &step->c, &step->typeA)) return finish(VM_STEP_STORE, 1);
    return false;
}

// An operand-form step of an argument and a number constant as the step of
// its own kind that runs it with fewer checks; any other step as it is.
VMStep ArgumentStep(VMStep step)
{
    if (step.sourceA != VM_SOURCE_ARGUMENT) return step;
    if (step.kind == VM_STEP_PUSH_SOURCE) {
        step.kind = VM_STEP_PUSH_ARGUMENT;
    } else if (step.sourceB == VM_SOURCE_CONSTANT && step.kind == VM_STEP_OPERATE &&
               step.destination == VM_SOURCE_STACK) {
        step.kind = VM_STEP_ARGUMENT_NUMBER_ARITH;
    } else if (step.sourceB == VM_SOURCE_CONSTANT && step.kind == VM_STEP_TEST_BRANCH) {
        step.kind = VM_STEP_ARGUMENT_NUMBER_BRANCH;
    }
    return step;
}

// Step s as the operand form of its instructions: the arithmetic of the two
// values on top (stored in a local or not) is one.
VMStep AsOperation(const VMStep& s)
{
    VMStep operation = s;
    if (s.kind != VM_STEP_ARITH && s.kind != VM_STEP_ARITH_STORE) return operation;
    operation.kind = VM_STEP_OPERATE;
    operation.sourceA = operation.sourceB = VM_SOURCE_STACK;
    operation.typeA = operation.typeB = operation.resultType = VMT_VAR;
    operation.destination = s.kind == VM_STEP_ARITH ? VM_SOURCE_STACK : VM_SOURCE_LOCAL;
    if (s.kind == VM_STEP_ARITH) operation.c = 0;
    return operation;
}

// The step at i and the two operand-form steps after it as one, when they
// are an expression of three operands none of which is on the stack: an
// operation whose pushed result the next operation takes with such an
// operand, or such an operand pushed, then an operation whose result the
// next one takes with it. The types each operation names must be the ones
// its operands have.
void JoinOperations(VMStep* steps, int32_t count, int32_t i)
{
    VMStep& step = steps[i];
    const VMStep* pushed = step.kind == VM_STEP_PUSH_SOURCE ? &step : nullptr;
    const VMStep* first = pushed ? (step.next < count ? &steps[step.next] : nullptr) : &step;
    if (!first || first->kind != VM_STEP_OPERATE || first->destination != VM_SOURCE_STACK ||
        first->sourceA == VM_SOURCE_STACK || first->sourceB == VM_SOURCE_STACK || first->next >= count)
        return;
    const VMStep second = AsOperation(steps[first->next]);
    if (second.kind != VM_STEP_OPERATE || second.sourceA != VM_SOURCE_STACK) return;
    VMStep joined = *first;
    if (pushed) {
        if (second.sourceB != VM_SOURCE_STACK || second.typeA != pushed->typeA || second.typeB != first->resultType)
            return;
        joined.sourceT = pushed->sourceA;
        joined.third = pushed->a;
        joined.thirdNumber = pushed->number;
        joined.innerLeft = 0;
    } else {
        if (second.sourceB == VM_SOURCE_STACK || second.typeA != first->resultType) return;
        joined.sourceT = second.sourceB;
        joined.third = second.b;
        joined.thirdNumber = second.number;
        joined.innerLeft = 1;
    }
    joined.kind = VM_STEP_OPERATE_TWICE;
    joined.outerOp = second.op;
    joined.destination = second.destination;
    joined.c = second.c;
    joined.resultType = second.resultType;
    joined.index = step.index;
    joined.at = step.at;
    joined.after = step.after;
    joined.next = second.next;
    joined.top = std::max({first->top, second.top, pushed ? pushed->top : -1});
    step = joined;
}

// An operand-form step whose result goes back to the variable of self or
// of the global object its last operation takes on the left, as the step
// of its own kind that reads that variable's cell once.
void UpdateInPlace(VMStep* step)
{
    const uint8_t to = step->destination;
    if (to != VM_SOURCE_SELF && to != VM_SOURCE_GLOBAL) return;
    if (step->kind == VM_STEP_OPERATE && step->sourceA == to && step->a == step->c &&
        step->sourceB != VM_SOURCE_STACK)
        step->kind = VM_STEP_UPDATE;
    else if (step->kind == VM_STEP_OPERATE_TWICE && !step->innerLeft && step->sourceT == to && step->third == step->c)
        step->kind = VM_STEP_UPDATE_TWICE;
}

// The step at i, local c updated by a number constant, as one with the test
// of c against a number constant that comes next: the step the test's
// branch or fall-through leads to follows it.
void JoinCountAndTest(VMStep* steps, int32_t count, int32_t i)
{
    VMStep& step = steps[i];
    if (step.kind != VM_STEP_LOCAL_NUMBER_STORE || step.a != step.c || step.next >= count) return;
    const VMStep& test = steps[step.next];
    if (test.kind != VM_STEP_LOCAL_NUMBER_BRANCH || test.a != step.c) return;
    step.kind = VM_STEP_COUNT_TEST;
    step.thirdNumber = test.number;
    step.taken = test.taken;
    step.target = test.target;
    step.next = test.next;
}

// Fills the step of the instruction at at (index) with the longest run the
// loop can do inline.
void BuildStep(const Reader& r, int32_t at, int32_t index, VMStep* step)
{
    *step = VMStep{};
    step->index = index;
    step->at = at;
    step->top = -1;
    auto finish = [&](VMStepKind kind, int32_t instructions, std::initializer_list<int32_t> slots) {
        step->kind = kind;
        step->next = index + instructions;
        for (int32_t slot : slots) step->top = std::max(step->top, slot);
    };
    auto branchAt = [&](int32_t branch) {
        step->taken = VM_BranchOutcomes(step->op, (r.Word(branch) >> 24) == VMO_BT);
        step->target = r.Target(branch);
    };
    const uint32_t word = r.Word(at);
    if ((word >> 24) == VMO_B) {
        step->target = r.Target(at);
        if (step->target >= 0) finish(VM_STEP_BRANCH, 1, {});
        return;
    }
    if (r.PushesNumber(at)) {
        step->number = r.Number(at);
        return finish(VM_STEP_PUSH_NUMBER, 2, {});
    }
    if (const uint8_t op = r.Arithmetic(at)) {
        step->op = op;
        step->c = r.StoredLocal(at + 4);
        if (step->c >= 0) return finish(VM_STEP_ARITH_STORE, 2, {step->c});
        return finish(VM_STEP_ARITH, 1, {});
    }
    if (const uint8_t form = r.Comparison(at)) {
        if (!r.ConditionalBranch(at + 4)) return;
        step->op = form;
        branchAt(at + 4);
        return finish(VM_STEP_COMPARE_BRANCH, 2, {});
    }
    step->c = r.StoredLocal(at);
    if (step->c >= 0) return finish(VM_STEP_POP_LOCAL, 1, {step->c});
    step->a = r.PushedLocal(at);
    if (step->a < 0) return;
    // What follows the first local: a number constant (a value, or an item
    // that the operation takes as its type) or a second local, then
    // arithmetic (stored or not) or a comparison with its branch. A real
    // local and an int or real item give the value the two values would.
    int32_t after = at + 8, instructions = 1;
    bool number = false;
    uint32_t right = VMT_VAR;
    if (r.PushesNumber(after)) {
        number = true;
        step->number = r.Number(after);
        after += 16;
        instructions += 2;
    } else if (const int32_t bytes = r.TypedNumber(after, &step->number, &right)) {
        number = true;
        after += bytes;
        instructions += 1;
    } else if ((step->b = r.PushedLocal(after)) >= 0) {
        after += 8;
        instructions += 1;
    } else {
        return finish(VM_STEP_PUSH_LOCAL, 1, {step->a});
    }
    const std::initializer_list<int32_t> read = {step->a, number ? -1 : step->b};
    if (const uint8_t op = r.Arithmetic(after, right)) {
        step->op = op;
        step->c = r.StoredLocal(after + 4);
        if (step->c >= 0)
            return finish(number ? VM_STEP_LOCAL_NUMBER_STORE : VM_STEP_LOCALS_STORE, instructions + 2,
                          {step->a, number ? -1 : step->b, step->c});
        return finish(number ? VM_STEP_LOCAL_NUMBER_ARITH : VM_STEP_LOCALS_ARITH, instructions + 1, read);
    }
    if (const uint8_t form = r.Comparison(after, right); form && r.ConditionalBranch(after + 4)) {
        step->op = form;
        branchAt(after + 4);
        return finish(number ? VM_STEP_LOCAL_NUMBER_BRANCH : VM_STEP_LOCALS_BRANCH, instructions + 2, read);
    }
    // A typed item pushes no value: the local alone.
    if (right != VMT_VAR) return finish(VM_STEP_PUSH_LOCAL, 1, {step->a});
    return finish(number ? VM_STEP_PUSH_LOCAL_NUMBER : VM_STEP_PUSH_TWO_LOCALS, instructions, read);
}
}  // namespace

bool VMBuffer::Prepare(const VMHandlerSet& set)
{
    if (m_steps) return true;
    const int32_t size = m_code && m_size > 0 ? m_size & ~3 : 0;
    int32_t count = 0;
    for (int32_t at = 0; at < size; ++count) {
        const uint32_t word = WordAt(m_code, at);
        at += 4 + ((word & 0x40000000u) ? VM_OperandSize(static_cast<int>((word >> 16) & 0xF)) : 0);
    }
    auto* handlers = static_cast<VMHandler*>(QS_ALLOC(sizeof(VMHandler) * (count + 1), true));
    auto* indexMap = static_cast<int32_t*>(QS_ALLOC(sizeof(int32_t) * (size / 4 + 1), true));
    auto* steps = static_cast<VMStep*>(QS_ALLOC(sizeof(VMStep) * (count + 1), true));
    if (!handlers || !indexMap || !steps) {
        QS_FREE(handlers);
        QS_FREE(indexMap);
        QS_FREE(steps);
        return false;
    }
    for (int32_t i = 0; i <= size / 4; ++i) indexMap[i] = -1;
    int32_t index = 0;
    for (int32_t at = 0; at < size; ++index) {
        const uint32_t word = WordAt(m_code, at);
        const int32_t operandSize =
            (word & 0x40000000u) ? VM_OperandSize(static_cast<int>((word >> 16) & 0xF)) : 0;
        indexMap[at / 4] = index;
        if (at + 4 + operandSize > size) {
            handlers[index] = set.badInstruction;  // its operand would run past the end
        } else {
            handlers[index] = HandlerOf(set, word, operandSize >= 4 ? WordAt(m_code, at + 4) : 0);
            if (PushesDoubleValue(word, m_code, at, size)) handlers[index] = set.pushDoubleValue;
            if (StoresArithmeticInLocal(word, m_code, at, size)) handlers[index] = set.arithToLocal;
            if ((word >> 24) == VMO_PUSHL && ((word >> 16) & 0xF) == VMT_VAR && at + 8 < size &&
                PushesDoubleValue(WordAt(m_code, at + 8), m_code, at + 8, size))
                handlers[index] = set.pushLocalNumber;
            if ((word >> 24) == VMO_PUSHL && ((word >> 16) & 0xF) == VMT_VAR && at + 16 <= size &&
                (WordAt(m_code, at + 8) >> 24) == VMO_PUSHL && ((WordAt(m_code, at + 8) >> 16) & 0xF) == VMT_VAR)
                handlers[index] = set.pushTwoLocals;
            if (handlers[index] == set.compareValues && at + 8 <= size &&
                ((WordAt(m_code, at + 4) >> 24) == VMO_BT || (WordAt(m_code, at + 4) >> 24) == VMO_BF))
                handlers[index] = set.compareBranch;
        }
        at += 4 + operandSize;
    }
    // The end of the code is a position too: branches and returns may go there.
    indexMap[size / 4] = count;
    handlers[count] = set.badInstruction;
    // Steps need the whole index map: their branches are resolved to indices.
    const Reader reader{m_code, size, indexMap};
    index = 0;
    for (int32_t at = 0; at < size; ++index) {
        const uint32_t word = WordAt(m_code, at);
        const int32_t operandSize =
            (word & 0x40000000u) ? VM_OperandSize(static_cast<int>((word >> 16) & 0xF)) : 0;
        if (handlers[index] == set.badInstruction) {
            steps[index] = VMStep{};
            steps[index].index = index;
            steps[index].at = at;
        } else {
            BuildStep(reader, at, index, &steps[index]);
            // The operand forms run longer stretches of a game's code, and
            // every form of it; the steps of values in locals run theirs
            // with fewer checks. Object-mode stores throw on what these skip.
            VMStep operandStep;
            if (!ObjectMode && BuildOperandStep(reader, at, index, &operandStep) &&
                (steps[index].kind == VM_STEP_HANDLER || operandStep.next > steps[index].next))
                steps[index] = ArgumentStep(operandStep);
            if (steps[index].kind == VM_STEP_HANDLER) {
                if (handlers[index] == set.callBuiltin) steps[index].kind = VM_STEP_CALL_BUILTIN;
                if (handlers[index] == set.callScript) {
                    // Its callee is found by the interpreter on its first run.
                    steps[index].kind = VM_STEP_CALL_SCRIPT;
                    steps[index].callee = nullptr;
                    steps[index].calleeStamp = 0;
                    steps[index].argumentCount = static_cast<int32_t>(word & 0xFFFF);
                }
                if (handlers[index] == set.byIndex[VMO_RET & 0x1F]) {
                    steps[index].kind = VM_STEP_RETURN;
                    steps[index].typeA = static_cast<uint8_t>((word >> 16) & 0xF);
                }
            }
        }
        steps[index].after = at + 4 + operandSize;
        at += 4 + operandSize;
    }
    // Each step reads only the steps after it, which are still as built.
    for (int32_t i = 0; i < count; ++i) JoinOperations(steps, count, i);
    for (int32_t i = 0; i < count; ++i) UpdateInPlace(&steps[i]);
    steps[count] = VMStep{};
    steps[count].kind = VM_STEP_END;
    steps[count].index = count;
    steps[count].at = size;
    steps[count].after = size;
    steps[count].next = count;
    // The end touches no local: with none, it must not fall to its handler.
    steps[count].top = -1;
    // A script that returns its argument returns it at once.
    for (int32_t i = 0; i < count; ++i) {
        if (steps[i].kind == VM_STEP_PUSH_ARGUMENT && steps[i].next < count &&
            steps[steps[i].next].kind == VM_STEP_RETURN && steps[steps[i].next].typeA == VMT_VAR)
            steps[i].kind = VM_STEP_RETURN_ARGUMENT;
    }
    // A "b" to a test and its branch runs the test at once (the loops of
    // while and for end so).
    for (int32_t i = 0; i < count; ++i) {
        if (steps[i].kind != VM_STEP_BRANCH) continue;
        const VMStep& target = steps[steps[i].target];
        if (target.kind == VM_STEP_COMPARE_BRANCH || target.kind == VM_STEP_LOCAL_NUMBER_BRANCH ||
            target.kind == VM_STEP_LOCALS_BRANCH || target.kind == VM_STEP_TEST_BRANCH ||
            target.kind == VM_STEP_ARGUMENT_NUMBER_BRANCH)
            steps[i] = target;
    }
    // A local counted by a number and then tested against one (the end of
    // a for or while loop, through the "b" made a test above) is one step.
    for (int32_t i = 0; i < count; ++i) JoinCountAndTest(steps, count, i);
    m_codeSize = size;
    m_handlers = handlers;
    m_indexMap = indexMap;
    m_steps = steps;
    return true;
}

bool VM_CheckCode(const uint32_t* code, int32_t size, int32_t start, char* why, size_t whySize)
{
    if (size < 0 || size % 4 != 0 || (size > 0 && !code)) {
        std::snprintf(why, whySize, "%d bytes of code are not whole words", size);
        return false;
    }
    // Where instructions start; the end of the code is a position too.
    std::vector<bool> starts(static_cast<size_t>(size / 4) + 1, false);
    starts[static_cast<size_t>(size / 4)] = true;
    for (int32_t at = 0; at < size;) {
        const uint32_t word = WordAt(code, at);
        starts[static_cast<size_t>(at / 4)] = true;
        if (std::strcmp(VM_OpcodeName(word >> 24), "unknown") == 0) {
            std::snprintf(why, whySize, "unknown instruction 0x%08x at offset %d", word, at);
            return false;
        }
        const int32_t operandSize =
            (word & 0x40000000u) ? VM_OperandSize(static_cast<int>((word >> 16) & 0xF)) : 0;
        if (operandSize > size - at - 4) {
            std::snprintf(why, whySize, "the operand of the instruction at offset %d runs past the end of the code",
                          at);
            return false;
        }
        at += 4 + operandSize;
    }
    for (int32_t at = 0; at < size;) {
        const uint32_t word = WordAt(code, at), opcode = word >> 24;
        const int32_t operandSize =
            (word & 0x40000000u) ? VM_OperandSize(static_cast<int>((word >> 16) & 0xF)) : 0;
        // The early-exit form of "popenv" carries no target.
        const bool branches = opcode == VMO_B || opcode == VMO_BT || opcode == VMO_BF || opcode == VMO_PUSHENV ||
                              (opcode == VMO_POPENV && ((word >> 16) & 0xFF) != 0xF0);
        if (branches) {
            const int64_t target = at + static_cast<int64_t>(static_cast<int32_t>(word << 9) >> 9) * 4;
            if (target < 0 || target > size || !starts[static_cast<size_t>(target / 4)]) {
                std::snprintf(why, whySize, "the branch at offset %d goes to %lld, which is no instruction of the code",
                              at, static_cast<long long>(target));
                return false;
            }
        }
        if (opcode == VMO_CALL && ((word >> 16) & 0xF) == VMT_INT) {
            const int32_t id = static_cast<int32_t>(WordAt(code, at + 4));
            if (id >= 0 && id < CALLID_SCRIPT_BASE && id >= CodeFunction_Count()) {
                std::snprintf(why, whySize, "the call at offset %d names built-in function %d, which does not exist",
                              at, id);
                return false;
            }
        }
        at += 4 + operandSize;
    }
    if (start < 0 || start > size || start % 4 != 0 || !starts[static_cast<size_t>(start / 4)]) {
        std::snprintf(why, whySize, "it starts at offset %d, which is no instruction of the code", start);
        return false;
    }
    return true;
}
