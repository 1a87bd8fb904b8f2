#include "platform/audio/decodersource.h"

std::unique_ptr<TDecoderSource> TDecoderSource::Open(const QString &FileName, int MixRate, QString *Error,
                                                     bool ScanLength)
{
    auto S = std::unique_ptr<TDecoderSource>(new TDecoderSource);
    S->FDecoder.SetLengthScan(ScanLength);
    if (!S->FDecoder.Open(FileName, MixRate, 2)) {
        if (Error)
            *Error = S->FDecoder.Error();
        return nullptr;
    }
    return S;
}
