#include "convert/ConverterPool.h"

#include "util/NativePath.h"

#include <algorithm>

namespace glyphpress {

ConverterPool::ConverterPool(const RunRequest &converter, int most) : m_converter(converter), m_most(std::max(most, 1))
{
    m_converter.arguments << QStringLiteral("--serve");
    m_converter.converse = true;
}

ConverterPool::~ConverterPool()
{
    // The end of their input ends them; the group ends any that linger.
    for (const Converter &c : m_converters)
        m_group.closeInput(c.id);
}

std::vector<ConverterPool::Converter>::iterator ConverterPool::converterOf(int id)
{
    return std::find_if(m_converters.begin(), m_converters.end(), [&](const Converter &c) { return c.id == id; });
}

RunResult ConverterPool::start(int tag, const QString &source, const QString &target)
{
    const QByteArray request = encodePath(source) + '\0' + encodePath(target) + '\0';
    for (;;) {
        auto idle = std::find_if(m_converters.begin(), m_converters.end(), [](const Converter &c) { return !c.busy; });
        if (idle == m_converters.end()) {
            // Not reached: a batch hands out no more rows than converters.
            if (int(m_converters.size()) >= m_most)
                return RunResult{};
            const int id = m_nextId++;
            const RunResult started = m_group.start(m_converter, id);
            if (!started.started)
                return started;
            m_converters.push_back(Converter{id, false, 0, QByteArray()});
            idle = m_converters.end() - 1;
        }
        if (m_group.send(idle->id, request)) {
            idle->busy = true;
            idle->row = tag;
            RunResult result;
            result.started = true;
            return result;
        }
        // Gone since its last row: the group reaps it; a fresh converter
        // takes the row.
        m_group.closeInput(idle->id);
        m_converters.erase(idle);
    }
}

void ConverterPool::takeAnswers(Converter &converter, const QByteArray &output, QList<ProgramGroup::Ended> &ended)
{
    converter.lines += output;
    for (qsizetype end = converter.lines.indexOf('\n'); end >= 0 && converter.busy;
         end = converter.lines.indexOf('\n')) {
        const QByteArray line = converter.lines.left(end);
        converter.lines.remove(0, end + 1);
        // status, tab, reason, tab, pictures written
        const qsizetype tab = line.indexOf('\t');
        const qsizetype lastTab = line.lastIndexOf('\t');
        bool ok = false, counted = false;
        const int status = line.left(tab).toInt(&ok);
        const qint64 pictures = line.mid(lastTab + 1).toLongLong(&counted);
        RunResult result;
        result.started = true;
        // An answer that does not read is the converter's fault.
        ok = ok && counted && tab > 0 && lastTab > tab;
        result.exitStatus = ok ? status : 1;
        result.pictures = ok ? pictures : 0;
        if (result.exitStatus != 0 && ok)
            result.reason = QString::fromUtf8(line.mid(tab + 1, lastTab - tab - 1));
        if (converter.row >= 0)
            ended.append({converter.row, result});
        converter.busy = false;
    }
}

QList<ProgramGroup::Ended> ConverterPool::takeEnded()
{
    QList<ProgramGroup::Ended> ended;
    for (Converter &c : m_converters)
        if (c.busy)
            takeAnswers(c, m_group.takeOutput(c.id), ended);
    // Converters that ended: a busy one's row ends with it.
    for (const ProgramGroup::Ended &gone : m_group.takeEnded()) {
        const auto it = converterOf(gone.tag);
        if (it == m_converters.end())
            continue;
        if (it->busy)
            takeAnswers(*it, gone.output, ended);
        if (it->busy && it->row >= 0) {
            RunResult result = gone.result;
            // Ended without an answer: never taken for a PNG written.
            if (result.exitStatus == 0)
                result.exitStatus = 1;
            ended.append({it->row, result});
        }
        m_converters.erase(it);
    }
    return ended;
}

QList<ProgramGroup::Ended> ConverterPool::endAll(bool windowStays, int roundMs)
{
    QList<ProgramGroup::Ended> ended;
    for (const ProgramGroup::Ended &gone : m_group.endAll(windowStays, roundMs)) {
        const auto it = converterOf(gone.tag);
        if (it == m_converters.end() || !it->busy)
            continue;
        takeAnswers(*it, gone.output, ended);
        if (it->busy && it->row >= 0) {
            RunResult result = gone.result;
            result.stopped = true;  // its answer never came: cut short
            ended.append({it->row, result});
        }
    }
    m_converters.clear();
    return ended;
}

}  // namespace glyphpress
