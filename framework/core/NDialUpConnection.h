#pragma once
// NDialUpConnection: asks the system to dial an internet connection or to
// hang up one it dialled automatically. This system has no dial-up service,
// so the connection counts as present and both calls succeed doing nothing
// (as they do where the system's internet library lacks the functions).

class NDialUpConnection
{
public:
    static bool dial() { return true; }
    static bool hangUp() { return true; }
};
