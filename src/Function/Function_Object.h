#pragma once
// The object resource built-ins (part of the "Resource.." group): queries and
// settings of object definitions, the parent relation, objects added and
// removed at run time.

void InitObjectFunctions();
