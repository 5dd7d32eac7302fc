// Saving: a document as bytes, or streamed into a file that replaces the old one only
// when it was written whole.

#include "Xml_p.h"

#include "SaveFile.h"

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

int writeToFile(void* file, const char* buffer, int length)
{
    return static_cast<SaveFile*>(file)->write(buffer, length) ? length : -1;
}

// The same bytes as serialise(), written to an open file; false when a write failed.
bool serialiseTo(xmlDocPtr doc, SaveFile& file)
{
    SaveContextPtr save(xmlSaveToIO(writeToFile, nullptr, &file, "UTF-8", XML_SAVE_FORMAT));
    if (!save)
        throw classicError(err::OutOfMemory);
    const long written = xmlSaveDoc(save.get(), doc);
    // Closing flushes what is left: its result counts.
    const int closed = xmlSaveClose(save.release());
    return written >= 0 && closed >= 0;
}

}  // namespace

QByteArray Document::toXml() const { return serialise(d_->doc.get()); }

void Document::save(const QString& path) const
{
    SaveFile file(path);
    file.open();
    // Streamed into the file as toXml() would give it: a large report is never held
    // twice in memory. A failed write leaves the old file as it was; commit() tells why.
    if (!serialiseTo(d_->doc.get(), file) && !file.writeFailed()) {
        file.cancel();
        throw fileError(err::PathFileAccessError, path);
    }
    file.commit();
}

}  // namespace qx::xml
