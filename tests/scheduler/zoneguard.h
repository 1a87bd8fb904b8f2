#pragma once
// Runs a test in a time zone with daylight saving time, whatever the machine's is.

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

class TZoneGuard {
public:
    explicit TZoneGuard(const char *Zone) : FOld(qgetenv("TZ")), FHad(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", Zone);
        tzset();
    }
    ~TZoneGuard() {
        if (FHad)
            qputenv("TZ", FOld);
        else
            qunsetenv("TZ");
        tzset();
    }
    TZoneGuard(const TZoneGuard &) = delete;
    TZoneGuard &operator=(const TZoneGuard &) = delete;

private:
    QByteArray FOld;
    bool FHad;
};
