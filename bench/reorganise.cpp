// Reorganises the server of a generated favourites folder (bench_generate) as a release
// would, and writes down where every page went, for the moved-pages benchmark:
//
//   bench_reorganise OUT_DIR [SHARE]
//
// Books are taken in turn for one change each until about SHARE (default 0.3) of the
// server's pages have moved or gone: a book's folder renamed and moved as a whole, its
// topics moved into a subfolder, its pages given ".html", its pages renamed with their
// titles kept, its chapters split in two (the first part keeps the title), its front
// page and some pages gone while every other book keeps a page of the same name; link
// pages moved into other books. OUT_DIR/answers.tsv gets one line per page that moved or
// went: old path, tab, new path or "-".
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Reorganiser {
    fs::path server;
    std::ofstream answers;
    long moved = 0, gone = 0, pages = 0;

    static std::string page(const std::string& title, const std::string& extra = {})
    {
        return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head>\n<body>"
            + "<h1 id=\"top\">" + title + "</h1>" + extra + "</body></html>\n";
    }

    // The favourite's name of a generated page: its heading's, or the book's for its front page.
    static std::string titleOf(const std::string& book, const std::string& stem)
    {
        if (stem == "index")
            return "Book " + book;
        int dashes = 0;
        for (const char c : stem)
            dashes += c == '_';
        if (dashes == 0)
            return "Chapter " + stem.substr(1);
        if (dashes == 1)
            return "Section " + stem.substr(1, 1) + "." + stem.substr(3);
        return "Topic " + stem;
    }

    void move(const fs::path& from, const fs::path& to, const std::string& content = {})
    {
        fs::create_directories(to.parent_path());
        if (content.empty()) {
            fs::rename(from, to);
        } else {
            std::ofstream(to) << content;
            fs::remove(from);
        }
        answers << from.string() << '\t' << to.string() << '\n';
        ++moved;
    }
    void remove(const fs::path& file)
    {
        fs::remove(file);
        answers << file.string() << "\t-\n";
        ++gone;
    }

    static std::vector<fs::path> filesIn(const fs::path& folder)
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file())
                files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    void change(int kind, const std::string& book)
    {
        const fs::path folder = server / "Docs" / "books" / book;
        const fs::path pdf = server / "Docs" / "pdf" / book;
        switch (kind) {
        case 0: {  // the book renamed and moved as a whole, its PDFs with it
            for (const fs::path& f : filesIn(folder))
                move(f, server / "Docs" / "guides" / (book + "-guide") / f.filename(),
                     page(titleOf(book, f.stem().string())));
            if (fs::exists(pdf)) {
                for (const fs::path& f : filesIn(pdf))
                    move(f, server / "Docs" / "pdf-archive" / book / f.filename());
            }
            break;
        }
        case 1:  // its topics into a subfolder
            for (const fs::path& f : filesIn(folder)) {
                const std::string stem = f.stem().string();
                if (std::count(stem.begin(), stem.end(), '_') == 2)
                    move(f, folder / "topics" / f.filename());
            }
            break;
        case 2:  // ".htm" became ".html"
            for (const fs::path& f : filesIn(folder)) {
                if (f.stem() != "index")
                    move(f, fs::path(f).replace_extension(".html"));
            }
            break;
        case 3: {  // renamed, titles kept
            int n = 0;
            for (const fs::path& f : filesIn(folder)) {
                if (f.stem() != "index")
                    move(f, folder / ("page" + std::to_string(++n) + ".htm"), page(titleOf(book, f.stem().string())));
            }
            break;
        }
        case 4:  // chapters split in two
            for (const fs::path& f : filesIn(folder)) {
                const std::string stem = f.stem().string();
                if (stem.find('_') != std::string::npos || stem == "index")
                    continue;
                const std::string title = titleOf(book, stem);
                std::ofstream(folder / (stem + "-2.htm")) << page(title + " (continued)");
                move(f, folder / (stem + "-1.htm"), page(title));
            }
            break;
        default:  // the front page and a chapter gone; every other book keeps its own
            for (const fs::path& f : filesIn(folder)) {
                if (f.stem() == "index" || f.stem() == "h2")
                    remove(f);
            }
            break;
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR [SHARE]\n", argv[0]);
        return 2;
    }
    Reorganiser r;
    const fs::path out = fs::absolute(argv[1]);
    const double share = argc > 2 ? std::atof(argv[2]) : 0.3;
    r.server = out / "server";
    r.answers.open(out / "answers.tsv");
    // Every page, for the share: the style sheet and the selection file are no pages.
    for (const auto& entry : fs::recursive_directory_iterator(r.server / "Docs")) {
        const std::string ext = entry.path().extension().string();
        r.pages += entry.is_regular_file() && (ext == ".htm" || ext == ".pdf") ? 1 : 0;
    }
    std::vector<std::string> books;
    for (const auto& entry : fs::directory_iterator(r.server / "Docs" / "books")) {
        if (entry.path().filename() != "links")
            books.push_back(entry.path().filename().string());
    }
    std::sort(books.begin(), books.end());
    // Books in turn, renames weighing double, until the share has moved or gone.
    static const int kinds[] = {0, 1, 2, 0, 3, 4, 5};
    std::vector<bool> changed(books.size(), false);
    for (std::size_t b = 0;
         b < books.size() && static_cast<double>(r.moved + r.gone) < share * static_cast<double>(r.pages); ++b) {
        // Spread over the books, so that a changed book sits among kept ones.
        const std::size_t at = (b * 3) % books.size();
        r.change(kinds[b % (sizeof kinds / sizeof *kinds)], books[at]);
        changed[at] = true;
    }
    // Link pages: one in three into a book that kept its place.
    const fs::path links = r.server / "Docs" / "books" / "links";
    std::vector<std::string> kept;
    for (std::size_t b = 0; b < books.size(); ++b) {
        if (!changed[b])
            kept.push_back(books[b]);
    }
    if (fs::exists(links) && !kept.empty()) {
        long n = 0;
        for (const fs::path& f : Reorganiser::filesIn(links)) {
            if (++n % 3 == 0)
                r.move(f, r.server / "Docs" / "books" / kept[static_cast<std::size_t>(n) % kept.size()] / f.filename());
        }
    }
    std::printf("%ld pages, %ld moved, %ld gone (%.1f %%)\n", r.pages, r.moved, r.gone,
                100.0 * static_cast<double>(r.moved + r.gone) / static_cast<double>(r.pages));
    return 0;
}
