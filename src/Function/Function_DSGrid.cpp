// Grid built-ins. ds_grid_get and ds_grid_set come in a reporting and a fast
// form (DsGrid_SetBoundsChecking); both stay inside the grid.
#include <cstdio>

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "DataStructure/DS_Grid.h"
#include "DataStructure/DS_Native.h"
#include "Function/Function_DSRoutines.h"

namespace {
// Looks up the grid whose handle is argument n; n is 1 only for the source grid of a copy or a
// grid region. Null means there is no such grid, and the callers then stop without touching a
// grid.
DsGrid* GridArg(ScriptValue* args, int n = 0)
{
    return DsArg(DsGridTable, args, n);
}

// The console line of a cell outside the grid (no error report).
bool InBounds(DsGrid* grid, int32_t handle, int32_t x, int32_t y)
{
    // A true answer is what allows the caller to use Cell(x, y) next. The handle is passed in only
    // for the message.
    if (grid->Contains(x, y)) return true;
    OutputConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", handle, x, y,
                          grid->Width(), grid->Height());
    return false;
}

// The checked set behind ds_grid_set, _pre and _post: 0 plain, 1 the result
// becomes the stored value, 2 the result becomes the cell's old value.
void CheckedSet(ScriptValue* result, ScriptValue* args, int form)
{
    DsGrid* grid = GridArg(args);
    if (!grid) return;
    const int32_t x = Arg_Int32(args, 1), y = Arg_Int32(args, 2);
    if (!InBounds(grid, Arg_Int32(args, 0), x, y)) return;
    ScriptValue* cell = grid->Cell(x, y);
    // The old value has to be taken before the next line overwrites the cell. With 5 in the cell
    // and 8 in args[3], form 2 gives 5, form 1 gives 8, and form 0 leaves result alone; the cell
    // ends up as 8 each time.
    if (form == 2) result->Assign(*cell);
    cell->Assign(args[3]);
    if (form == 1) result->Assign(args[3]);
}

// Adds to or multiplies one cell: arguments 1 and 2 are its position, argument 3 the operand.
// Position and handle go to OpAt without a bounds test here.
void CellOp(ScriptValue* args, int32_t mode)
{
    if (DsGrid* grid = GridArg(args))
        grid->OpAt(Arg_Int32(args, 0), mode, Arg_Int32(args, 1), Arg_Int32(args, 2), &args[3]);
}

// Arguments 1 to 4 are the rectangle and argument 5 the operand. The mode picks set, add or
// multiply, so the three region built-ins differ in one constant.
void RegionOp(ScriptValue* args, int32_t mode)
{
    if (DsGrid* grid = GridArg(args))
        grid->RegionOp(mode, Arg_Int32(args, 1), Arg_Int32(args, 2), Arg_Int32(args, 3), Arg_Int32(args, 4), &args[5]);
}

// Centre and radius are read as reals, not integers, so a disk may sit at 2.5 or have a radius of
// 1.5. The operand follows at argument 4.
void DiskOp(ScriptValue* args, int32_t mode)
{
    if (DsGrid* grid = GridArg(args))
        grid->DiskOp(mode, Arg_Real(args, 1), Arg_Real(args, 2), Arg_Real(args, 3), &args[4]);
}

void GridRegionOp(ScriptValue* args, int32_t mode)
{
    DsGrid* grid = GridArg(args);
    if (!grid) return;
    // Both handles must name a grid before anything is changed. The source is argument 1, which
    // moves the six integers to arguments 2 to 7.
    DsGrid* source = GridArg(args, 1);
    if (!source) return;
    grid->GridRegionOp(mode, source, Arg_Int32(args, 2), Arg_Int32(args, 3), Arg_Int32(args, 4), Arg_Int32(args, 5),
                       Arg_Int32(args, 6), Arg_Int32(args, 7));
}

// Region aggregates: the grid and the rectangle of arguments 1 to 4.
template <typename F>
void OverRect(ScriptValue* args, F&& op)
{
    // The operation runs before this returns and is not kept, so callers may pass a lambda that
    // captures their locals by reference. With a bad handle it does not run, and result stays as
    // the caller left it.
    if (DsGrid* grid = GridArg(args))
        op(grid, Arg_Int32(args, 1), Arg_Int32(args, 2), Arg_Int32(args, 3), Arg_Int32(args, 4));
}

// Disk aggregates: the grid and the disk of arguments 1 to 3.
template <typename F>
void OverDisk(ScriptValue* args, F&& op)
{
    if (DsGrid* grid = GridArg(args)) op(grid, Arg_Real(args, 1), Arg_Real(args, 2), Arg_Real(args, 3));
}

// 0 exists, 1 x, 2 y of the first equal cell.
void FoundResult(ScriptValue* result, bool found, int32_t x, int32_t y, int what)
{
    // For a match at cell (3, 7) the answers are 1, 3 and 7 for what 0, 1 and 2. Without a match
    // they are 0, -1 and -1, and x and y are not used.
    if (what == 0)
        ScriptValue_SetReal(result, found ? 1.0 : 0.0);
    else
        ScriptValue_SetReal(result, found ? (what == 1 ? x : y) : -1.0);
}

void ValueInRect(ScriptValue* result, ScriptValue* args, int what)
{
    // The searched value is argument 5, after the rectangle. OverRect does not pass it on, so the
    // lambda reads it from args itself.
    OverRect(args, [&](DsGrid* grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        int32_t x = -1, y = -1;
        const bool found = grid->ValueFind(x1, y1, x2, y2, &args[5], &x, &y);
        FoundResult(result, found, x, y, what);
    });
}

void ValueInDisk(ScriptValue* result, ScriptValue* args, int what)
{
    OverDisk(args, [&](DsGrid* grid, double x0, double y0, double r) {
        int32_t x = -1, y = -1;
        // A disk takes one argument fewer than a rectangle, so the searched value is at 4 here and
        // at 5 in ValueInRect.
        const bool found = grid->ValueDiskFind(x0, y0, r, &args[4], &x, &y);
        FoundResult(result, found, x, y, what);
    });
}
}  // namespace

QS_BUILTIN(F_DsGridCreate)
{
    const int32_t width = Arg_Int32(args, 0), height = Arg_Int32(args, 1);
    // Creation is tried first and the size is judged only after it fails, which separates a
    // refused size from a lack of memory.
    const int32_t handle = DsGrid_Create(width, height);
    // A size no grid can take is refused here instead of overflowing its cell
    // count; cells the memory cannot hold were reported as they were refused.
    if (handle < 0 && !DsGrid::SizeAllowed(width, height)) {
        // The longest text fits: two numbers of up to 11 characters and 50 fixed ones make 72,
        // plus the closing zero.
        char message[128];
        std::snprintf(message, sizeof message, "ds_grid_create: a grid of %d x %d cells cannot be made", width,
                      height);
        ReportRuntimeError(message, false);
    }
    // A failed create still answers, with the negative handle.
    ScriptValue_SetReal(result, handle);
}

QS_BUILTIN(F_DsGridDestroy)
{
    // DsGrid_Destroy itself tells whether it destroyed something, so no lookup is needed first.
    if (!DsGrid_Destroy(Arg_Int32(args, 0))) Ds_ReportBadHandle();
}

QS_BUILTIN(F_DsGridCopy)
{
    DsGrid* destination = GridArg(args);
    if (!destination) return;
    // A bad source handle leaves the destination as it was.
    if (DsGrid* source = GridArg(args, 1)) destination->Copy(source);
}

QS_BUILTIN(F_DsGridResize)
{
    DsGrid* grid = GridArg(args);
    if (!grid) return;
    const int32_t width = Arg_Int32(args, 1), height = Arg_Int32(args, 2);
    // Zero and negative sizes get their own message and never reach Resize.
    if (width <= 0 || height <= 0) {
        ReportRuntimeError("Error: Can not resize a grid with a dimension of <=0\n", true);
        return;
    }
    // A failed Resize is reported here only when the size itself is not allowed; any other failure
    // adds no message at this point.
    if (!grid->Resize(width, height) && !DsGrid::SizeAllowed(width, height)) {
        char message[128];
        std::snprintf(message, sizeof message, "ds_grid_resize: a grid of %d x %d cells cannot be made", width,
                      height);
        ReportRuntimeError(message, false);
    }
}

QS_BUILTIN(F_DsGridWidth)
{
    // Written first so that a bad handle answers 0; a live grid then replaces it.
    ScriptValue_SetReal(result, 0.0);
    if (DsGrid* grid = GridArg(args)) ScriptValue_SetReal(result, grid->Width());
}

QS_BUILTIN(F_DsGridHeight)
{
    ScriptValue_SetReal(result, 0.0);
    if (DsGrid* grid = GridArg(args)) ScriptValue_SetReal(result, grid->Height());
}

QS_BUILTIN(F_DsGridClear)
{
    if (DsGrid* grid = GridArg(args)) grid->Clear(&args[1]);
}

QS_BUILTIN(F_DsGridSet)
{
    CheckedSet(result, args, 0);
}

QS_BUILTIN(F_DsGridSetFast)
{
    // No reports, but still nothing outside a live grid.
    DsGrid* grid = DsGridTable.Get(Arg_Int32(args, 0));
    const int32_t x = Arg_Int32(args, 1), y = Arg_Int32(args, 2);
    // The tests run left to right: the grid must exist before Contains is called, and the cell
    // must be inside before Cell is.
    if (grid && grid->Contains(x, y)) grid->Cell(x, y)->Assign(args[3]);
}

QS_BUILTIN(F_DsGridSetPre)
{
    CheckedSet(result, args, 1);
}

QS_BUILTIN(F_DsGridSetPost)
{
    CheckedSet(result, args, 2);
}

QS_BUILTIN(F_DsGridAdd)
{
    CellOp(args, DS_GRID_ADD);
}

QS_BUILTIN(F_DsGridMultiply)
{
    CellOp(args, DS_GRID_MULTIPLY);
}

QS_BUILTIN(F_DsGridSetRegion)
{
    RegionOp(args, DS_GRID_SET);
}

QS_BUILTIN(F_DsGridAddRegion)
{
    RegionOp(args, DS_GRID_ADD);
}

QS_BUILTIN(F_DsGridMultiplyRegion)
{
    RegionOp(args, DS_GRID_MULTIPLY);
}

QS_BUILTIN(F_DsGridSetDisk)
{
    DiskOp(args, DS_GRID_SET);
}

QS_BUILTIN(F_DsGridAddDisk)
{
    DiskOp(args, DS_GRID_ADD);
}

QS_BUILTIN(F_DsGridMultiplyDisk)
{
    DiskOp(args, DS_GRID_MULTIPLY);
}

QS_BUILTIN(F_DsGridSetGridRegion)
{
    GridRegionOp(args, DS_GRID_SET);
}

QS_BUILTIN(F_DsGridAddGridRegion)
{
    GridRegionOp(args, DS_GRID_ADD);
}

QS_BUILTIN(F_DsGridMultiplyGridRegion)
{
    GridRegionOp(args, DS_GRID_MULTIPLY);
}

QS_BUILTIN(F_DsGridGet)
{
    DsGrid* grid = GridArg(args);
    if (!grid) return;
    const int32_t x = Arg_Int32(args, 1), y = Arg_Int32(args, 2);
    // A cell outside the grid gives undefined, while a bad handle has already returned with result
    // untouched.
    if (InBounds(grid, Arg_Int32(args, 0), x, y))
        result->Assign(*grid->Cell(x, y));
    else
        ScriptValue_SetUndefined(result);
}

QS_BUILTIN(F_DsGridGetFast)
{
    // The table is asked directly, and a bad handle and a cell outside the grid end the same way,
    // with undefined.
    DsGrid* grid = DsGridTable.Get(Arg_Int32(args, 0));
    const int32_t x = Arg_Int32(args, 1), y = Arg_Int32(args, 2);
    if (grid && grid->Contains(x, y))
        result->Assign(*grid->Cell(x, y));
    else
        ScriptValue_SetUndefined(result);
}

QS_BUILTIN(F_DsGridGetSum)
{
    OverRect(args, [result](DsGrid* grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        ScriptValue_SetReal(result, grid->GetSum(x1, y1, x2, y2));
    });
}

QS_BUILTIN(F_DsGridGetMax)
{
    OverRect(args, [result](DsGrid* grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        // GetMax and GetMin fill result themselves, whereas GetSum and GetMean return a number
        // that is stored by the caller.
        grid->GetMax(result, x1, y1, x2, y2);
    });
}

QS_BUILTIN(F_DsGridGetMin)
{
    OverRect(args, [result](DsGrid* grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        grid->GetMin(result, x1, y1, x2, y2);
    });
}

QS_BUILTIN(F_DsGridGetMean)
{
    OverRect(args, [result](DsGrid* grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        ScriptValue_SetReal(result, grid->GetMean(x1, y1, x2, y2));
    });
}

QS_BUILTIN(F_DsGridGetDiskSum)
{
    OverDisk(args, [result](DsGrid* grid, double x, double y, double r) {
        ScriptValue_SetReal(result, grid->GetDiskSum(x, y, r));
    });
}

QS_BUILTIN(F_DsGridGetDiskMax)
{
    OverDisk(args, [result](DsGrid* grid, double x, double y, double r) { grid->GetDiskMax(result, x, y, r); });
}

QS_BUILTIN(F_DsGridGetDiskMin)
{
    OverDisk(args, [result](DsGrid* grid, double x, double y, double r) { grid->GetDiskMin(result, x, y, r); });
}

QS_BUILTIN(F_DsGridGetDiskMean)
{
    OverDisk(args, [result](DsGrid* grid, double x, double y, double r) {
        ScriptValue_SetReal(result, grid->GetDiskMean(x, y, r));
    });
}

QS_BUILTIN(F_DsGridValueExists)
{
    // Exists, x and y each run the full search again and keep one part of its answer, so asking
    // for all three searches three times.
    ValueInRect(result, args, 0);
}

QS_BUILTIN(F_DsGridValueX)
{
    ValueInRect(result, args, 1);
}

QS_BUILTIN(F_DsGridValueY)
{
    ValueInRect(result, args, 2);
}

QS_BUILTIN(F_DsGridValueDiskExists)
{
    ValueInDisk(result, args, 0);
}

QS_BUILTIN(F_DsGridValueDiskX)
{
    ValueInDisk(result, args, 1);
}

QS_BUILTIN(F_DsGridValueDiskY)
{
    ValueInDisk(result, args, 2);
}

QS_BUILTIN(F_DsGridShuffle)
{
    if (DsGrid* grid = GridArg(args)) grid->Shuffle();
}

QS_BUILTIN(F_DsGridWrite)
{
    if (DsGrid* grid = GridArg(args)) DsResult_Text(result, grid->Write());
}

QS_BUILTIN(F_DsGridRead)
{
    DsGrid* grid = GridArg(args);
    if (!grid) return;
    // Null text leaves the grid unchanged.
    if (const char* text = Arg_String(args, 1)) grid->Read(text, DsArg_LegacyInt(argc, args));
}

QS_BUILTIN(F_DsGridSort)
{
    // The flag becomes a direction for Sort: true gives 1 and false gives -1.
    if (DsGrid* grid = GridArg(args)) grid->Sort(Arg_Int32(args, 1), Arg_Bool(args, 2) ? 1 : -1);
}
