/*
 * Turns an errno value into a finished log line by searching a constant table from top to bottom,
 * and prints it on the console. Socket_LogError rests on Socket_ErrorText and has no texts of its
 * own, so a new error needs just one more table row. Nothing is kept between calls.
 */
#include "Network/Socket_Errors.h"

#include <cerrno>

#include "Base/Console.h"

const char* Socket_ErrorText(int error)
{
    static const struct {
        int error;
        const char* text;
    } kTexts[] = {
        {EINTR, "Error (WSAEINTR): interrupted system call\n"},
        {EBADF, "Error (WSAEBADF): bad file number\n"},
        {EACCES, "Error (WSAEACCES): permission denied\n"},
        {EPERM, "Error (WSAEACCES): permission denied\n"},
        {EFAULT, "Error (WSAEFAULT): bad address\n"},
        {EINVAL, "Error (WSAEINVAL): invalid argument\n"},
        {EMFILE, "Error (WSAEMFILE): too many open files\n"},
        {ENFILE, "Error (WSAEMFILE): too many open files\n"},
        {EWOULDBLOCK, "Error (WSAEWOULDBLOCK): operation would block\n"},
        {EAGAIN, "Error (WSAEWOULDBLOCK): operation would block\n"},
        {EINPROGRESS, "Error (WSAEINPROGRESS): operation now in progress\n"},
        {EALREADY, "Error (WSAEALREADY): operation already in progress\n"},
        {ENOTSOCK, "Error (WSAENOTSOCK): socket operation on non-socket\n"},
        {EDESTADDRREQ, "Error (WSAEDESTADDRREQ): destination address required\n"},
        {EMSGSIZE, "Error (WSAEDESTADDRREQ): message too long\n"},
        {EPROTOTYPE, "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"},
        {ENOPROTOOPT, "Error (WSAEPROTOTYPE): bad protocol option / protocol not available\n"},
        {EPROTONOSUPPORT, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
        {EOPNOTSUPP, "Error (WSAEOPNOTSUPP): operation not supported on socket\n"},
        {ETIMEDOUT, "Error (WSAETIMEDOUT): Connection timed out.\n"},
        {ECONNREFUSED, "Error (WSAECONNREFUSED): Connection refused.\n"},
    };
    // The first matching row wins. On Linux EAGAIN has the value of EWOULDBLOCK, so the later of
    // those two rows is not reached there.
    for (const auto& entry : kTexts)
        if (entry.error == error) return entry.text;
    return nullptr;
}

void Socket_LogError(int error)
{
    // An error of 0 matches no row and prints nothing, so a caller may pass a result without
    // testing it first.
    if (const char* text = Socket_ErrorText(error)) LogConsole->Output("%s", text);
}
