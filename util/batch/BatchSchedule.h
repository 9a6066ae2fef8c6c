#pragma once

// The order in which the rows of one batch start and are named, shared by
// the window's batch and the converter's many-files form, so that both give
// the same names to the same list under any number of converters.
//
// Rows are added in list order, each with its file and the PNG name it asks
// for; at most atOnce rows run at once (the slots). A row starts when a slot is free and
// no earlier unfinished row (waiting or running) has the same source file or
// a name family that meets its own (OutputNaming::familiesOf): its name, or
// whether its file has a PNG already, may depend on how that row ends. Its
// name is claimed only as it starts, so that a row that gives no PNG takes
// no name, and it is kept (written) or freed (released) when it ends. A row
// whose file was already written in this batch (a file listed twice) starts
// nothing: it is handed out as a repeat, with that PNG. Rows are read ahead
// of the slots (slots + 64), so that a slot finds work while others wait.
//
// Several pictures for one row (pages): a row learns how many it makes only
// once its text is measured, after it started. Its pages are named from its
// claimed name (OutputNaming::pageName: "name (2).png" gives "name (2)-1.png"
// ...), and a name that reads as a page ("name-1") is of the family of the
// name its pages come from, so every later row that could take one of those
// names waits until the row ends; it then tells how many it wrote (ended),
// and they are written names for every later row. So the pages have the
// same names on every run and under any number of slots. A page name that
// holds a file of the user's is not the scheduler's to settle: the
// converter refuses that row (Pages.h), as a single conversion would.
#include "util/naming/OutputNaming.h"
#include "util/text/CaseFold.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace glyphpress {

class BatchSchedule {
public:
    // How many rows are read ahead beyond the slots.
    static constexpr std::size_t kReadAhead = 64;

    // What next() hands out.
    struct Start {
        enum class Kind { None, Run, Repeat };
        Kind kind = Kind::None;
        std::size_t id = 0;  // the caller's number for the row
        std::string source;
        // Run: the name claimed for it; Repeat: the PNG its file gave already.
        std::string target;
    };

    explicit BatchSchedule(std::size_t atOnce) : m_slots(std::max<std::size_t>(atOnce, 1)) {}

    OutputNaming &naming() { return m_naming; }
    // Whether another row should be added now.
    bool wantsRows() const { return m_rows.size() < m_slots + kReadAhead; }
    // No row waiting or running.
    bool idle() const { return m_rows.empty(); }
    std::size_t running() const { return m_running; }

    // A row, after every row before it in the list.
    void add(std::size_t id, const std::string &source, const std::string &output)
    {
        m_naming.addSource(source);
        m_rows.push_back(Row{id, source, output, OutputNaming::familiesOf(output, foldCase),
                             OutputNaming::sourceKey(source), false});
    }

    // The first row in list order that may start now, its name claimed; or
    // a repeat, which is done with at once; or none while every slot is
    // taken or every row left waits for an earlier one.
    Start next()
    {
        if (m_running >= m_slots)
            return {};
        for (std::size_t k = 0; k < m_rows.size(); ++k) {
            Row &row = m_rows[k];
            if (row.started || waits(k))
                continue;
            if (std::string png = m_naming.pngOfSource(row.source); !png.empty()) {
                Start repeat{Start::Kind::Repeat, row.id, row.source, std::move(png)};
                m_rows.erase(m_rows.begin() + std::ptrdiff_t(k));
                return repeat;
            }
            row.target = m_naming.claim(row.output, row.source);
            row.started = true;
            ++m_running;
            return {Start::Kind::Run, row.id, row.source, row.target};
        }
        return {};
    }

    // A started row has ended: its PNG written (its name kept), or its
    // pictures pages (OutputNaming::pageName: each page's name is written
    // too, the first being the row's PNG for a repeat), or nothing written
    // (its name freed for a later row). Unknown ids are ignored.
    void ended(std::size_t id, bool written, std::uint64_t pictures = 1)
    {
        const auto it = find(id);
        if (it == m_rows.end() || !it->started)
            return;
        if (written) {
            for (std::uint64_t page = 1; pictures > 1 && page <= pictures; ++page)
                m_naming.written(OutputNaming::pageName(it->target, page, pictures), it->source);
            m_naming.written(it->target, it->source);
        } else {
            m_naming.released(it->target);
        }
        --m_running;
        m_rows.erase(it);
    }

    // A row handed out to run could not be started after all (its worker
    // was gone): its name is freed and it waits to be handed out again.
    void notStarted(std::size_t id)
    {
        const auto it = find(id);
        if (it == m_rows.end() || !it->started)
            return;
        m_naming.released(it->target);
        it->started = false;
        it->target.clear();
        --m_running;
    }

    // The name claimed for a running row; empty for any other.
    std::string targetOf(std::size_t id) const
    {
        const auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row &r) { return r.id == id; });
        return it == m_rows.end() || !it->started ? std::string() : it->target;
    }

    // The rows not started yet, in list order (for a run that ends early).
    std::vector<std::size_t> waiting() const
    {
        std::vector<std::size_t> ids;
        for (const Row &r : m_rows)
            if (!r.started)
                ids.push_back(r.id);
        return ids;
    }
    // The first running row in list order.
    std::optional<std::size_t> earliestRunning() const
    {
        for (const Row &r : m_rows)
            if (r.started)
                return r.id;
        return std::nullopt;
    }

private:
    struct Row {
        std::size_t id;
        std::string source;
        std::string output;                 // the name asked for
        std::vector<std::string> families;  // OutputNaming::familiesOf(output)
        std::string sourceKey;              // OutputNaming::sourceKey(source)
        bool started;
        std::string target = {};  // the name claimed, once started
    };

    std::deque<Row>::iterator find(std::size_t id)
    {
        return std::find_if(m_rows.begin(), m_rows.end(), [&](const Row &r) { return r.id == id; });
    }

    // Whether an earlier unfinished row may change the row's name or whether
    // its file has a PNG already.
    bool waits(std::size_t k) const
    {
        const Row &row = m_rows[k];
        for (std::size_t e = 0; e < k; ++e) {
            const Row &earlier = m_rows[e];
            if (earlier.sourceKey == row.sourceKey)
                return true;
            for (const std::string &f : row.families)
                if (std::find(earlier.families.begin(), earlier.families.end(), f) != earlier.families.end())
                    return true;
        }
        return false;
    }

    std::size_t m_slots;
    std::deque<Row> m_rows;  // waiting or running, in list order
    std::size_t m_running = 0;
    OutputNaming m_naming;
};

}  // namespace glyphpress
