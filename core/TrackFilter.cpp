/*
 * Keeps the tracks whose texts together hold every word of a query. The query is folded and split
 * at white space once; each track's texts are then folded one at a time into a reused buffer and
 * tick off the words they contain, stopping as soon as none is left. Different words may be found
 * in different texts, also inside longer words, while the rounded tempo, tried last, must equal a
 * word as a whole.
 */
#include "core/TrackFilter.h"

#include "core/FiniteNumber.h"
#include "core/Text.h"
#include "core/TextFolding.h"

#include <cmath>

namespace moravel::TrackFilter {

namespace {

class Matcher {
public:
    explicit Matcher(QStringView text)
    {
        const QString folded = TextFolding::folded(text);
        qsizetype start = -1;
        // Runs one step past the end, which counts as white space, so that a last word is stored
        // too: "ab cd" yields "ab" at i = 2 and "cd" at i = 5.
        for (qsizetype i = 0; i <= folded.size(); ++i) {
            const bool space = i == folded.size() || folded[i].isSpace();
            if (space && start >= 0) {
                m_words.push_back(folded.mid(start, i - start));
                start = -1;
            } else if (!space && start < 0) {
                start = i;
            }
        }
        m_found.resize(m_words.size());
    }

    bool matches(const Track &track)
    {
        if (m_words.empty())
            return true;
        // One matcher serves many tracks, so the marks of the track before must go first.
        std::fill(m_found.begin(), m_found.end(), false);
        m_missing = m_words.size();

        if (look(track.artist) || look(track.title) || look(track.album) || look(track.genre) || look(track.year)
            || look(track.key))
            return true;
        if ((track.key || track.measured) && look(track.keyText()))
            return true;
        const QString path = track.url.isLocalFile() ? track.url.toLocalFile() : track.url.path(QUrl::FullyDecoded);
        if (look(QStringView(FileName::extension(path))) || look(QStringView(FileName::stem(path))) || look(track.comment))
            return true;

        // Words no text holds may still be the tempo: 128 finds a track at 127.6 BPM.
        const auto tempo = finiteValue(track.effectiveBPM());
        if (!tempo)
            return false;
        // Adding 0.0 turns a negative zero from rounding into plain zero, so the word is "0" and
        // not "-0".
        const QString tempoWord = QString::asprintf("%.0f", std::round(*tempo) + 0.0);
        for (size_t i = 0; i < m_words.size(); ++i)
            if (!m_found[i] && m_words[i] != tempoWord)
                return false;
        return true;
    }

private:
    // Marks the words this text holds; true once every word has been found. Words hold no
    // white space, so looking in each text alone finds what the texts joined with spaces would.
    bool look(const std::optional<QString> &text) { return text ? look(QStringView(*text)) : false; }
    bool look(QStringView text)
    {
        if (text.isEmpty())
            return false;
        m_buffer.clear();
        TextFolding::appendFolded(m_buffer, text);
        for (size_t i = 0; i < m_words.size(); ++i) {
            // Skipping words already found makes m_missing drop once per word, even when several
            // texts hold it.
            if (!m_found[i] && m_buffer.contains(m_words[i])) {
                m_found[i] = true;
                if (--m_missing == 0)
                    return true;
            }
        }
        return false;
    }

    std::vector<QString> m_words;
    std::vector<bool> m_found;
    size_t m_missing = 0;
    QString m_buffer;
};

} // namespace

std::vector<Track> apply(const std::vector<Track> &tracks, QStringView text)
{
    if (Text::isBlank(text))
        return tracks;
    Matcher matcher(text);
    std::vector<Track> kept;
    for (const Track &t : tracks)
        if (matcher.matches(t))
            kept.push_back(t);
    return kept;
}

bool matches(const Track &track, QStringView text)
{
    return Matcher(text).matches(track);
}

} // namespace moravel::TrackFilter
