#pragma once
// Shared by the fuzz drivers: a check that stops the run with a message (the
// fuzzer keeps the input), and the input as text.

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

inline QByteArray FuzzBytes(const uint8_t *Data, size_t Size) {
    return QByteArray(reinterpret_cast<const char *>(Data), qsizetype(Size));
}

inline QString FuzzText(const uint8_t *Data, size_t Size) { return QString::fromUtf8(FuzzBytes(Data, Size)); }
