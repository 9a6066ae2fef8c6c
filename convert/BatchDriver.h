#pragma once

#include "ConverterFile.h"
#include "RunAndWait.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace glyphpress {

class Prompts;
class ProgressSink;

// What the batch reads and writes of the main window.
class BatchWindow {
public:
    virtual ~BatchWindow() = default;
    virtual int rowCount() const = 0;
    virtual QString rowText(int position) const = 0;  // 1-based
    virtual bool option1Chosen() const = 0;           // save into the output folder
    virtual bool option2Chosen() const = 0;           // save beside each source
    virtual QString outputFolderText() const = 0;
    virtual ProgressSink &progressBar() = 0;
    virtual void setBusyPointer(bool busy) = 0;
    virtual Prompts &prompts() = 0;
};

// "Start Converting To PNG": every row of the list, top row first, becomes a
// PNG, converted by the embedded converter written out for this batch.
class BatchDriver {
public:
    explicit BatchDriver(BatchWindow &window, std::function<QByteArray()> converterBytes = EmbeddedConverter,
                         WaitTiming timing = {});

    // Where the converter's bytes come from (the embedded converter unless
    // a test sets another program).
    void setConverterSource(std::function<QByteArray()> converterBytes) { m_converterBytes = std::move(converterBytes); }

    // The whole batch; returns when it is done. A second call while a batch
    // runs returns at once.
    void PushButton2_Click();
    bool converting() const { return m_converting; }
    // The window is closing: start no further conversion and remove the
    // converter; a running conversion finishes its one file on its own.
    void abandon();

private:
    BatchWindow &m_window;
    std::function<QByteArray()> m_converterBytes;
    WaitTiming m_timing;
    bool m_converting = false;
    ConverterFile m_converter;
};

} // namespace glyphpress
