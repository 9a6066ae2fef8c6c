#pragma once

#include "convert/ConverterFile.h"
#include "util/CommandContext.h"

#include <QByteArray>

#include <functional>

namespace glyphpress {

// "Start Converting To PNG": every row of the list, top row first, becomes a
// PNG, converted by the embedded converter written out for this batch. Rows
// that give no PNG are marked in the list with the reason; the next batch
// starts without marks.
class BatchDriver {
public:
    explicit BatchDriver(CommandContext context) : m_context(context) {}

    // Where the converter's bytes come from: the embedded converter unless a
    // test sets another program.
    void setConverterSource(std::function<QByteArray()> converterBytes) { m_converterBytes = std::move(converterBytes); }
    // Which temporary folders serve for the converter (the real test unless
    // a test fakes one).
    void setTempFolderCheck(TempFolderCheck usable) { m_converter.setFolderCheck(std::move(usable)); }

    // Converts the whole list; returns when the batch is done. A second call
    // while a batch runs returns at once.
    void convertList();
    bool converting() const { return m_converting; }
    // The window is closing: the running conversion is ended (it removes its
    // own temporary file), no further conversion starts and the converter is
    // removed.
    void abandon();

private:
    CommandContext m_context;
    std::function<QByteArray()> m_converterBytes = EmbeddedConverter;
    bool m_converting = false;
    bool m_abandoned = false;
    ConverterFile m_converter;
};

} // namespace glyphpress
