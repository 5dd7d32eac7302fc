// The floor of the verification benchmark: only what any verification must do. Parses
// the favourites file and every book favourites file with libxml2, resolves each target
// the plainest way and tests it for existence once.
//
//   bench_floor FAVOURITES_FOLDER SERVER_FOLDER
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The deleter lets a Doc free its parsed tree when it leaves scope; std::unique_ptr skips the
// deleter for a null pointer, so a failed parse needs no special case.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// The folders are joined to names by plain concatenation, so each must end with a separator:
// "fav/" + "QX_TOC.xml" works, "fav" + "QX_TOC.xml" does not.
std::string fav, server;
long found = 0, missing = 0;
int threads = 1;
std::vector<std::string> paths;                  // with -j: the targets in walk order, tested afterwards
std::uint64_t digest = 14695981039346656037ULL;  // FNV-1a of the results in walk order

bool exists(const std::string& path)
{
    struct stat st;
    // Only a regular file counts as found; a directory or any stat failure counts as missing.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void count(bool exists)
{
    ++(exists ? found : missing);
    // Each result folds one '1' or '0' byte into the digest. The serial and the -j runs feed it in
    // the same walk order, so equal digests mean the two runs agree target by target.
    digest = (digest ^ (exists ? '1' : '0')) * 1099511628211ULL;
}

Doc parse(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The whole file is read into memory. A file that cannot be opened gives an empty buffer,
    // which libxml2 does not parse into a document.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // XML_PARSE_NONET stops the parser from fetching anything over the network. XML_PARSE_NOBLANKS
    // drops whitespace-only text nodes.
    return Doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), path.c_str(), nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOBLANKS));
}

bool named(const xmlNode* n, const char* name)
{
    return n && n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

xmlNode* child(xmlNode* n, const char* name)
{
    // Only direct children are searched, and the first match wins. A null node gives null, so
    // lookups can be chained without checks.
    for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
        if (named(c, name))
            return c;
    return nullptr;
}

std::string text(xmlNode* n)
{
    xmlChar* t = xmlNodeGetContent(n);
    // xmlNodeGetContent joins the text of all descendants; a null result becomes an empty string.
    std::string s = t ? reinterpret_cast<const char*>(t) : "";
    xmlFree(t);
    return s;
}

std::string attribute(xmlNode* n, const char* name)
{
    xmlChar* t = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    std::string s = t ? reinterpret_cast<const char*>(t) : "";
    xmlFree(t);
    return s;
}

void check(const std::string& type, std::string ref)
{
    std::string path;
    // A FullLink is resolved against the server folder, a reference starting with '/' is used as
    // it stands, and anything else is taken relative to the favourites folder. For example,
    // "Docs\books\b00001\h2.htm#top" becomes server + "Docs/books/b00001/h2.htm".
    if (type == "FullLink")
        path = server + ref;
    else if (!ref.empty() && ref[0] == '/')
        path = ref;
    else
        path = fav + ref;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // This runs after the slash conversion and cuts at the last '#', so "targets/b1/h1.htm#h1" is
    // tested as "targets/b1/h1.htm".
    if (const auto hash = path.rfind('#'); hash != std::string::npos)
        path.resize(hash);
    // With -j, the tests are deferred and run in testInParallel once the walk has finished.
    if (threads > 1)
        paths.push_back(std::move(path));
    else
        count(exists(path));
}

void testInParallel()
{
    // One byte per target is kept rather than a vector<bool>, so that threads writing neighbouring
    // results never touch the same byte.
    std::vector<unsigned char> results(paths.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::jthread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            // Each thread claims the next unclaimed index until all are taken. Relaxed ordering is
            // enough, because the joins publish the results to this thread.
            for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < paths.size();)
                results[i] = exists(paths[i]);
        });
    pool.clear();  // joins
    // Counting happens here, in walk order and on one thread, so counters and digest match a
    // serial run.
    for (const unsigned char r : results)
        count(r != 0);
}

void heading(xmlNode* h, int level)
{
    // The level selects which "level" attribute value a child must carry at this depth. Recursion
    // stops after H3 (level 2).
    const char* levels[] = {"H1", "H2", "H3"};
    for (xmlNode* c = h->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || attribute(c, "level") != levels[level])
            continue;
        check(attribute(c, "type"), text(child(c, "HFile")));
        if (level < 2)
            heading(c, level + 1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // -j is recognised only with exactly five arguments and only as the first option; the folder
    // arguments then start at index 3.
    const int first = argc == 5 && std::strcmp(argv[1], "-j") == 0 ? 3 : 1;
    if (first == 3)
        threads = std::atoi(argv[2]);
    // A thread count that is not a positive number (atoi gives 0 for non-numbers) is rejected
    // together with a wrong argument count.
    if (argc - first != 2 || threads < 1) {
        std::fprintf(stderr, "usage: %s [-j N] FAVOURITES_FOLDER SERVER_FOLDER\n", argv[0]);
        return 2;
    }
    fav = argv[first];
    server = argv[first + 1];
    Doc toc = parse(fav + "QX_TOC.xml");
    xmlNode* books = child(xmlDocGetRootElement(toc.get()), "QX_Books");
    for (xmlNode* e = books ? books->children : nullptr; e; e = e->next) {
        xmlNode* file = child(e, "Book_File");
        // A Book_File carrying a type attribute is a link entry and is checked directly. Otherwise
        // its text names a book favourites file in the favourites folder.
        if (xmlHasProp(file, reinterpret_cast<const xmlChar*>("type"))) {
            check(attribute(file, "type"), text(file));
            continue;
        }
        Doc book = parse(fav + text(file));
        xmlNode* root = xmlDocGetRootElement(book.get());
        // The book's own link comes first, then its heading tree, which matches the walk order the
        // digest depends on.
        xmlNode* own = child(child(root, "Book"), "Book_File");
        check(attribute(own, "type"), text(own));
        if (xmlNode* headings = child(root, "Book_Headings"))
            heading(headings, 0);
    }
    if (threads > 1)
        testInParallel();
    std::printf("%ld targets, %ld found, %ld missing, results %016llx\n", found + missing, found, missing,
                static_cast<unsigned long long>(digest));
    return 0;
}
