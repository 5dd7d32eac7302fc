// Saving: a document as bytes, or streamed into a file that replaces the old one only
// when it was written whole.

#include "Xml_p.h"

#include "platform/files/SaveFile.h"

#include <optional>

namespace qx::xml {

using namespace detail;

namespace {

QByteArray serialise(xmlDocPtr doc)
{
    xmlChar* raw = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc, &raw, &size, "UTF-8", 1);
    XmlCharPtr buffer(raw);
    if (!buffer)
        throw classicError(err::OutOfMemory);
    return QByteArray(reinterpret_cast<const char*>(buffer.get()), size);
}

// Where a save writes: a file that it replaces, or bytes in memory. libxml2 hands over
// 4,000 bytes at a time; they are written a larger piece at a time (a report of 100,000
// links took 7,000 writes).
struct SaveTarget {
    static constexpr qsizetype kPiece = 256 * 1024;

    SaveFile* file;  // null: everything stays in `pending`
    std::stop_token stop;
    LineEnds* lineEnds = nullptr;  // the file's own line ends, where they are not LF
    bool stopped = false;
    QByteArray pending = {};

    void append(const char* data, qsizetype length)
    {
        if (lineEnds)
            lineEnds->append(pending, data, length);
        else
            pending.append(data, length);
    }
    bool flush()
    {
        if (!file)
            return true;
        const bool written = pending.isEmpty() || file->write(pending.constData(), pending.size());
        pending.clear();
        return written;
    }
};

int writeToTarget(void* context, const char* buffer, int length)
{
    auto* target = static_cast<SaveTarget*>(context);
    if (target->stop.stop_requested()) {
        target->stopped = true;
        return -1;
    }
    if (target->file && target->pending.capacity() < SaveTarget::kPiece)
        target->pending.reserve(SaveTarget::kPiece);
    target->append(buffer, length);
    if (target->file && target->pending.size() >= SaveTarget::kPiece - 4096 && !target->flush())
        return -1;
    return length;
}

// A document in the form of the file it was read from: its byte order mark and
// declaration as they were, its text in the encoding the declaration names (a character
// that encoding lacks as a character reference), its line ends. Null when libxml2 cannot
// write that encoding.
SaveContextPtr openInForm(SaveTarget& target, const FileForm& form)
{
    SaveContextPtr save(
        xmlSaveToIO(writeToTarget, nullptr, &target, form.output.constData(), XML_SAVE_FORMAT | XML_SAVE_NO_DECL));
    if (save) {
        // libxml2 holds what it writes until it has a piece: this comes first.
        const QByteArray opening = form.opening();
        target.append(opening.constData(), opening.size());
    }
    return save;
}

// The same bytes as serialise() for a document of plain form, else those of its form;
// false when a write failed or the save was stopped.
bool serialiseTo(xmlDocPtr doc, SaveTarget& target, const FileForm& form)
{
    std::optional<LineEnds> lineEnds;
    SaveContextPtr save;
    if (!form.isPlain()) {
        lineEnds.emplace(form);
        target.lineEnds = &*lineEnds;
        save = openInForm(target, form);
        if (!save) {
            target.pending.clear();
            target.lineEnds = nullptr;
        }
    }
    if (!save)
        save.reset(xmlSaveToIO(writeToTarget, nullptr, &target, "UTF-8", XML_SAVE_FORMAT));
    if (!save)
        throw classicError(err::OutOfMemory);
    const long written = xmlSaveDoc(save.get(), doc);
    // Closing flushes what is left: its result counts, and then the last piece's.
    const int closed = xmlSaveClose(save.release());
    return written >= 0 && closed >= 0 && !target.stopped && target.flush();
}

}  // namespace

QByteArray Document::toXml() const
{
    if (d_->form.isPlain())
        return serialise(d_->doc.get());
    SaveTarget target{nullptr, {}};
    if (!serialiseTo(d_->doc.get(), target, d_->form))
        throw classicError(err::OutOfMemory);
    return target.pending;
}

FileStamp Document::save(const QString& path, std::stop_token stop) const
{
    SaveFile file(path);
    file.open();
    // Streamed into the file as toXml() would give it: a large report is never held
    // twice in memory. A failed write leaves the old file as it was; commit() tells why.
    SaveTarget target{&file, std::move(stop)};
    const bool written = serialiseTo(d_->doc.get(), target, d_->form);
    if (target.stopped) {
        file.cancel();
        throw classicError(err::UserInterrupt);
    }
    if (!written && !file.writeFailed()) {
        file.cancel();
        throw fileError(err::PathFileAccessError, path);
    }
    return file.commit();
}

}  // namespace qx::xml
