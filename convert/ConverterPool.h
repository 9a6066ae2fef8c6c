#pragma once

#include "convert/RunAndWait.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace glyphpress {

// The converters of one batch, kept for the whole batch: each converts row
// after row (rasterline --serve), so a row costs no process start, no
// dynamic link and no face lookup. A row goes to an idle converter, or to a
// new one while fewer than the most run. Its end is the converter's answer,
// with the status a single conversion would have ended with; a converter
// that ends without answering (a crash, SIGKILL, no memory) ends its row
// with its own status, and the next row gets a fresh converter. Every
// converter is one of the ProgramGroup's programs: RASTERLINE_PARENT_PID,
// the signal clean-up and endAll's grace hold for it as for a single run.
class ConverterPool {
public:
    // converter: the program, its options (before --serve) and environment.
    ConverterPool(const RunRequest &converter, int most);
    ~ConverterPool();
    ConverterPool(const ConverterPool &) = delete;
    ConverterPool &operator=(const ConverterPool &) = delete;

    // Hands the row (known by tag) to a converter: whether one took it, and
    // why not (the converter could not be started).
    RunResult start(int tag, const QString &source, const QString &target);
    // Waits up to ms for a row's end, processing the window's events.
    void waitRound(int ms) { m_group.waitRound(ms); }
    // The rows that have ended since the last call.
    QList<ProgramGroup::Ended> takeEnded();
    // Ends every converter, as a stop ends a single conversion; the rows
    // they were converting end with them (stopped, unless their answer came).
    QList<ProgramGroup::Ended> endAll(bool windowStays, int roundMs);

private:
    struct Converter {
        int id;
        bool busy = false;
        int row = 0;       // the row it converts, while busy
        QByteArray lines;  // what it printed, not yet a whole answer
    };

    std::vector<Converter>::iterator converterOf(int id);
    // The answers in a converter's output, as ended rows.
    void takeAnswers(Converter &converter, const QByteArray &output, QList<ProgramGroup::Ended> &ended);

    RunRequest m_converter;
    int m_most;
    int m_nextId = 0;
    ProgramGroup m_group;
    std::vector<Converter> m_converters;
};

}  // namespace glyphpress
