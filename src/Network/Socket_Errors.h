#pragma once
// The log texts of failed socket calls ("Error (WSAECONNREFUSED): Connection
// refused.\n"), kept in the form game logs have always shown, for the system's
// error numbers (errno) of their nearest meaning.

// The text of an error number; null for a number without one.
const char* Socket_ErrorText(int error);
// Logs the text of the error, nothing for a number without one.
void Socket_LogError(int error);
