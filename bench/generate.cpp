// Writes a large favourites folder for the verification benchmark:
//
//   bench_generate OUT_DIR STYLE_SHEET [BOOKS [LINKS [MISSING]]]
//
// OUT_DIR/fav      QX_TOC.xml, one book favourites file per book, relative targets
// OUT_DIR/server   the style sheet and the targets of "FullLink" references
// OUT_DIR/client   an empty client folder
// OUT_DIR/site     the same favourites as HTML pages for a general link checker: index.html
//                  links to one page per book (one link per target) and to each link's target
//
// Each book has its own link and a three-level heading tree (3 x 3 x 5: 57 headings),
// so BOOKS books give 58 targets each; LINKS link entries add one target each. MISSING
// is the share of targets left missing, spread evenly (default 0.1: every tenth); a run
// counts at most 32,767 bad links, so a million targets need a share below 0.03.
// References mix the three kinds: relative ("htm" with a bookmark), "FullLink" (expanded
// against the server) and complete absolute paths.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Generator {
    fs::path out, fav, server, site;
    long targets = 0, missing = 0;
    long long missingPerMillion = 100000;
    std::string page;         // the links of the book page being written
    std::string bookPages;    // the index's links to the book pages
    std::string linkTargets;  // the index's links to the link entries' targets

    // Creates the target file unless it falls on the missing share (the target whose
    // number carries the running count of missing ones past the next whole number);
    // counts both and links it from the current page.
    void target(const fs::path& file)
    {
        ++targets;
        page += "<li><a href=\"file://" + file.string() + "\">" + file.filename().string() + "</a></li>\n";
        if (targets * missingPerMillion / 1000000 > (targets - 1) * missingPerMillion / 1000000) {
            ++missing;
            return;
        }
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    }

    // Writes the page of one book (or, for the links, the index) from the links gathered.
    void writePage(const fs::path& file, const std::string& title, const std::string& before = {})
    {
        std::ofstream(file) << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << title
                            << "</title></head><body>\n<ul>\n"
                            << before << page << "</ul>\n</body></html>\n";
        page.clear();
    }

    // A heading or book reference of kind k (0 relative, 1 FullLink, 2 absolute) for the
    // target named stem under the book's folder; writes the target.
    std::string reference(int k, const std::string& book, const std::string& stem, std::string& type)
    {
        switch (k % 3) {
        case 0:
            type = "htm";
            target(fav / "targets" / book / (stem + ".htm"));
            return "targets\\" + book + "\\" + stem + ".htm#" + stem;
        case 1:
            type = "FullLink";
            target(server / "Docs" / "books" / book / (stem + ".htm"));
            return "Docs\\books\\" + book + "\\" + stem + ".htm#top";
        default: {
            type = "pdf";
            const fs::path file = server / "Docs" / "pdf" / book / (stem + ".pdf");
            target(file);
            return file.string();
        }
        }
    }

    static std::string heading(const std::string& level, const std::string& type, const std::string& name,
                               const std::string& ref)
    {
        return "<Heading level=\"" + level + "\" type=\"" + type + "\"><HName>" + name + "</HName><HFile>" + ref
            + "</HFile>";
    }

    void book(long b, std::ofstream& toc)
    {
        char id[32];
        std::snprintf(id, sizeof id, "b%05ld", b);
        const std::string book = id;
        std::string type;
        std::string text = "<?xml version=\"1.0\"?>\n<Book_Master>\n  <Book><Book_Name>Book " + book
            + "</Book_Name><Book_File type=\"FullLink\">Docs\\books\\" + book
            + "\\index.htm</Book_File></Book>\n  <Book_Headings>\n";
        target(server / "Docs" / "books" / book / "index.htm");
        int k = static_cast<int>(b);
        for (int i = 1; i <= 3; ++i) {
            const std::string s1 = "h" + std::to_string(i);
            std::string r = reference(k++, book, s1, type);
            text += "    " + heading("H1", type, "Chapter " + std::to_string(i), r) + "\n";
            for (int j = 1; j <= 3; ++j) {
                const std::string s2 = s1 + "_" + std::to_string(j);
                r = reference(k++, book, s2, type);
                text +=
                    "      " + heading("H2", type, "Section " + std::to_string(i) + "." + std::to_string(j), r) + "\n";
                for (int m = 1; m <= 5; ++m) {
                    const std::string s3 = s2 + "_" + std::to_string(m);
                    r = reference(k++, book, s3, type);
                    text += "        " + heading("H3", type, "Topic " + s3, r) + "</Heading>\n";
                }
                text += "      </Heading>\n";
            }
            text += "    </Heading>\n";
        }
        text += "  </Book_Headings>\n</Book_Master>\n";
        std::ofstream(fav / (book + ".xml")) << text;
        writePage(site / (book + ".html"), "Book " + book);
        bookPages += "<li><a href=\"" + book + ".html\">Book " + book + "</a></li>\n";
        toc << "    <Book><Book_Name>Book " << book << "</Book_Name><Book_File>" << book
            << ".xml</Book_File><Book_Acro>" << book << "</Book_Acro></Book>\n";
    }

    void link(long l, std::ofstream& toc)
    {
        char id[32];
        std::snprintf(id, sizeof id, "l%05ld", l);
        std::string type;
        const std::string ref = reference(static_cast<int>(l), "links", id, type);
        linkTargets += page;
        page.clear();
        toc << "    <Book><Book_Name>Link " << id << "</Book_Name><Book_File type=\"" << type << "\">" << ref
            << "</Book_File><Book_Acro>" << id << "</Book_Acro></Book>\n";
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT_DIR STYLE_SHEET [BOOKS [LINKS [MISSING]]]\n", argv[0]);
        return 2;
    }
    Generator g;
    g.out = fs::absolute(argv[1]);
    const long books = argc > 3 ? std::atol(argv[3]) : 1700;
    const long links = argc > 4 ? std::atol(argv[4]) : 3000;
    const double share = argc > 5 ? std::atof(argv[5]) : 0.1;
    if (!(share >= 0 && share <= 1)) {
        std::fprintf(stderr, "MISSING is a share between 0 and 1\n");
        return 2;
    }
    g.missingPerMillion = std::llround(share * 1000000);
    fs::remove_all(g.out);
    g.fav = g.out / "fav";
    g.server = g.out / "server";
    g.site = g.out / "site";
    const fs::path client = g.out / "client";
    const fs::path sheetFolder = g.server / "Docs" / "_Global Information" / "UserFav";
    for (const fs::path& p : {g.fav, sheetFolder, client, g.site})
        fs::create_directories(p);
    fs::copy_file(argv[2], sheetFolder / "QX_VerifyReport.xsl");
    std::ofstream(g.server / "Docs" / "qx_selection.xml") << "<QX_Selection/>\n";

    {
        std::ofstream toc(g.fav / "QX_TOC.xml");
        toc << "<?xml version=\"1.0\"?>\n<QX_Master>\n  <QX_Books>\n";
        // Books and links interleaved, as a user's favourites grow.
        const long entries = books + links;
        long b = 0, l = 0;
        for (long e = 0; e < entries; ++e) {
            if (b < books && (l >= links || b * links <= l * books))
                g.book(++b, toc);
            else
                g.link(++l, toc);
        }
        toc << "  </QX_Books>\n</QX_Master>\n";
        g.page = g.linkTargets;
        g.writePage(g.site / "index.html", "Favourites", g.bookPages);
    }

    std::printf("%ld books, %ld links, %ld targets, %ld missing\n", books, links, g.targets, g.missing);
    return 0;
}
