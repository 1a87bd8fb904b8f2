/*
 * Turns text into 16-bit mono samples with espeak-ng and lists the voices it offers. The functions
 * that use the library take EspeakLock first, and EnsureInit brings the library up on first use.
 * SetRate and SetVolume only store values in the engine object; Synthesize hands them to the
 * library, with the voice, before each text. While the library works, SynthCallback passes each
 * piece of sound to the caller's OnPcm and carries a wish to stop back to the library. The voice
 * list is read once and then filtered by language for each question.
 */
#include "espeakengine.h"

#include "core/threadwatch.h"

#include <espeak-ng/speak_lib.h>

#include <cmath>
#include <mutex>

namespace {
std::mutex &EspeakLock() {
    static std::mutex m;
    return m;
}

// Guarded by EspeakLock. A failure is remembered, so later calls answer false without trying the
// library again.
int gRate = 0; // sample rate of the initialised library; 0: not yet, -1: failed

// Under EspeakLock.
bool EnsureInit() {
    if (gRate == 0) {
        // In synchronous mode espeak_Synth returns only after its last callback, which lets
        // Synthesize keep its call record on the stack. A positive result is the sample rate in
        // Hz.
        const int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        gRate = r > 0 ? r : -1;
    }
    return gRate > 0;
}

struct TSynthCall {
    const std::function<bool(const qint16 *, int)> *OnPcm;
    bool Stopped = false;
};

// The library hands back the pointer given to espeak_Synth as user_data of the events. A null Wav
// marks the end of the synthesis. Returning 0 goes on, 1 stops.
int SynthCallback(short *Wav, int NumSamples, espeak_EVENT *Events) {
    auto *call = static_cast<TSynthCall *>(Events ? Events->user_data : nullptr);
    if (!call || !Wav)
        return 0;
    // Once OnPcm has asked to stop it is not called again, even if the library delivers another
    // piece.
    if (call->Stopped)
        return 1;
    if (NumSamples > 0 && !(*call->OnPcm)(reinterpret_cast<const qint16 *>(Wav), NumSamples)) {
        call->Stopped = true;
        return 1;
    }
    return 0;
}

struct TVoiceEntry {
    QString Name;
    QByteArray Id;
    QList<QByteArray> Languages;
};

// Under EspeakLock. Every usable voice (mbrola voices need a package we do not
// use), read once a run: espeak-ng reads every voice file for its list, which
// takes up to a few seconds on a cold disk.
const QList<TVoiceEntry> &AllVoices() {
    static QList<TVoiceEntry> all;
    // A flag of its own, because an empty list can also be a finished one.
    static bool listed = false;
    if (listed || !EnsureInit())
        return all;
    TBlockingCall mark("SpeechVoiceList");
    const espeak_VOICE **voices = espeak_ListVoices(nullptr);
    for (int i = 0; voices && voices[i]; ++i) {
        const espeak_VOICE *v = voices[i];
        const QByteArray id(v->identifier ? v->identifier : "");
        if (!v->name || id.startsWith("mb/"))
            continue;
        TVoiceEntry e{QString::fromUtf8(v->name), id, {}};
        // languages: a priority byte, a language name and its 0, again and again; a 0 priority ends the list.
        const char *p = v->languages;
        // For the bytes 5 'd' 'e' 0 0, p + 1 reads "de" and p moves on by 1 + 2 + 1 = 4, to the 0
        // that ends the list.
        while (p && *p) {
            const QByteArray name(p + 1);
            e.Languages << name;
            p += 1 + name.size() + 1;
        }
        all << e;
    }
    listed = true;
    return all;
}

// The hyphen keeps longer codes apart: "de" matches "de" and "de-at", but not "den".
bool SpeaksLanguage(const TVoiceEntry &V, const QByteArray &Lang) {
    for (const QByteArray &name : V.Languages)
        if (name == Lang || name.startsWith(Lang + '-'))
            return true;
    return false;
}

// Under EspeakLock. Voices of Lang (empty: all) as name and identifier.
QList<QPair<QString, QByteArray>> ListVoices(const QString &Lang) {
    QList<QPair<QString, QByteArray>> out;
    const QByteArray lang = Lang.toLower().toUtf8();
    for (const TVoiceEntry &v : AllVoices())
        if (lang.isEmpty() || SpeaksLanguage(v, lang))
            out.append({v.Name, v.Id});
    return out;
}
} // namespace

TEspeakEngine::TEspeakEngine(const QString &Language) : FVoice(Language.toUtf8()) {}

int TEspeakEngine::WordsPerMinute(int Rate) {
    // Each step is about 11.6 % faster: -10 is a third, 10 three times the normal pace.
    const int wpm = int(std::lround(175.0 * std::pow(3.0, qBound(-10, Rate, 10) / 10.0)));
    // The limits cut both ends of the scale: 9 would give 470 and 10 would give 525, so both
    // become 450, while -8 to -10 all become 80. Rate 5 gives 303.
    return qBound(80, wpm, 450);
}

bool TEspeakEngine::Init(QString &Error) {
    std::lock_guard<std::mutex> l(EspeakLock());
    if (!EnsureInit()) {
        Error = QStringLiteral("espeak-ng could not be initialised (voice data missing?)");
        return false;
    }
    espeak_SetSynthCallback(SynthCallback);
    if (espeak_SetVoiceByName(FVoice.constData()) != EE_OK) {
        Error = QStringLiteral("espeak-ng has no voice \"%1\"").arg(QString::fromUtf8(FVoice));
        return false;
    }
    FSampleRate = gRate;
    return true;
}

// Only names from the voice list are accepted, and FVoice changes only after the library has taken
// the voice, so a failure keeps the old one for the next text. ListVoices relies on the lock held
// here and must not take it again, since std::mutex is not recursive.
bool TEspeakEngine::SetVoice(const QString &Name) {
    std::lock_guard<std::mutex> l(EspeakLock());
    for (const auto &v : ListVoices(QString()))
        if (v.first == Name) {
            if (espeak_SetVoiceByName(v.first.toUtf8().constData()) != EE_OK)
                return false;
            FVoice = v.first.toUtf8();
            return true;
        }
    return false;
}

QString TEspeakEngine::DefaultVoice(const QString &Language) { return DefaultSpeechVoiceName(Language); }

void TEspeakEngine::SetRate(int Rate) { FWpm = WordsPerMinute(Rate); }

void TEspeakEngine::SetVolume(int Volume) { FVolume = qBound(0, Volume, 100); }

bool TEspeakEngine::Synthesize(const QString &Text, const std::function<bool(const qint16 *, int)> &OnPcm,
                               QString &Error) {
    std::lock_guard<std::mutex> l(EspeakLock());
    if (!EnsureInit()) {
        Error = QStringLiteral("espeak-ng is not initialised");
        return false;
    }
    espeak_SetSynthCallback(SynthCallback);
    espeak_SetVoiceByName(FVoice.constData());
    espeak_SetParameter(espeakRATE, FWpm, 0);
    espeak_SetParameter(espeakVOLUME, FVolume, 0);
    const QByteArray utf8 = Text.toUtf8();
    TSynthCall call{&OnPcm};
    // The size includes the terminating 0 that QByteArray keeps behind its data.
    const espeak_ERROR e = espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                        espeakCHARS_UTF8, nullptr, &call);
    if (e != EE_OK) {
        Error = QStringLiteral("espeak-ng could not speak (error %1)").arg(int(e));
        return false;
    }
    return true;
}

QStringList SpeechVoiceNames(const QString &Language) {
    std::lock_guard<std::mutex> l(EspeakLock());
    QStringList names;
    for (const auto &v : ListVoices(Language))
        if (!names.contains(v.first))
            names << v.first;
    return names;
}

// Call it without EspeakLock held: SpeechVoiceNames takes the lock itself. With no voice at all,
// value(0) gives an empty string.
QString DefaultSpeechVoiceName(const QString &Language) {
    QStringList names = SpeechVoiceNames(Language);
    if (names.isEmpty())
        names = SpeechVoiceNames();
    return names.value(0);
}
