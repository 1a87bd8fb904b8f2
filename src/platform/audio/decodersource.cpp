#include "platform/audio/decodersource.h"

std::unique_ptr<TDecoderSource> TDecoderSource::Open(const QString &FileName, int MixRate, QString *Error)
{
    auto S = std::unique_ptr<TDecoderSource>(new TDecoderSource);
    if (!S->FDecoder.Open(FileName, MixRate, 2)) {
        if (Error)
            *Error = S->FDecoder.Error();
        return nullptr;
    }
    return S;
}
