#include "MoveFinder.h"

#include "PageHead.h"
#include "ServerIndex.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace qx::moves {

namespace {

// Enough of a group's links to tell its folder's new name by; enough candidate folders
// to weigh, beyond which the names say nothing.
constexpr qsizetype kNamesWeighed = 3;
constexpr qsizetype kRareName = 8;
constexpr qsizetype kFoldersWeighed = 32;
constexpr qsizetype kTitlesPerFolder = 4;
// The pages of one folder whose heads are read to find a page renamed with its title kept,
// and the candidates of one name read to single one out.
constexpr qsizetype kHeadsPerFolder = 200;
constexpr qsizetype kHeadsPerName = 64;
constexpr int kSubfolderDepth = 2;

bool isPage(const QString& name)
{
    const QString ext = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toCaseFolded();
    return ext == QLatin1String("htm") || ext == QLatin1String("html") || ext == QLatin1String("xml")
        || ext == QLatin1String("xhtml") || ext == QLatin1String("shtml");
}

QString baseOf(const QString& folded)
{
    return folded.mid(folded.lastIndexOf(QLatin1Char('/')) + 1);
}

// A folder's new name that keeps the old one, or the old one that keeps the new.
bool similarNames(const QString& a, const QString& b)
{
    if (a.size() < 3 || b.size() < 3)
        return a == b;
    return a.contains(b) || b.contains(a);
}

}  // namespace

QString confidenceName(Confidence confidence)
{
    return confidence == Confidence::High ? QStringLiteral("high") : QStringLiteral("low");
}

bool MoveFinder::isCommonName(const QString& stem)
{
    static const QSet<QString> common = {
        QStringLiteral("index"),        QStringLiteral("default"),       QStringLiteral("home"),
        QStringLiteral("welcome"),      QStringLiteral("main"),          QStringLiteral("start"),
        QStringLiteral("contents"),     QStringLiteral("toc"),           QStringLiteral("faq"),
        QStringLiteral("faqs"),         QStringLiteral("overview"),      QStringLiteral("intro"),
        QStringLiteral("introduction"), QStringLiteral("readme"),        QStringLiteral("glossary"),
        QStringLiteral("search"),       QStringLiteral("help"),          QStringLiteral("about"),
        QStringLiteral("whatsnew"),     QStringLiteral("release_notes"), QStringLiteral("releasenotes"),
        QStringLiteral("license"),      QStringLiteral("copyright"),     QStringLiteral("summary"),
    };
    return common.contains(stem.toCaseFolded());
}

bool MoveFinder::isFrontPage(const QString& stem)
{
    static const QSet<QString> front = {QStringLiteral("index"),    QStringLiteral("default"), QStringLiteral("home"),
                                        QStringLiteral("welcome"),  QStringLiteral("main"),    QStringLiteral("start"),
                                        QStringLiteral("contents"), QStringLiteral("toc")};
    return front.contains(stem.toCaseFolded());
}

MoveFinder::MoveFinder(FileSystem fs, const QString& serverHostFolder) : fs_(std::move(fs)), root_(serverHostFolder)
{
    while (root_.size() > 1 && root_.endsWith(QLatin1Char('/')))
        root_.chop(1);
    rootFolded_ = root_.toCaseFolded() + QLatin1Char('/');
}

MoveFinder::~MoveFinder() = default;

std::optional<QString> MoveFinder::relative(const QString& hostPath) const
{
    if (root_.isEmpty() || hostPath.size() <= rootFolded_.size())
        return std::nullopt;
    const QString folded = hostPath.toCaseFolded();
    if (!folded.startsWith(rootFolded_))
        return std::nullopt;
    return folded.mid(rootFolded_.size());
}

void MoveFinder::found(const QString& hostPath)
{
    if (const std::optional<QString> rel = relative(hostPath)) {
        const qsizetype slash = rel->lastIndexOf(QLatin1Char('/'));
        claimedFolders_.insert(slash < 0 ? QString() : rel->left(slash));
    }
}

std::optional<qsizetype> MoveFinder::missing(const QString& hostPath, const QString& name, const QString& fragment)
{
    const std::optional<QString> rel = relative(hostPath);
    if (!rel)
        return std::nullopt;
    // A reference with "." or ".." steps names its folder in a way no listing matches.
    const QStringList steps = rel->split(QLatin1Char('/'));
    if (steps.contains(QStringLiteral(".")) || steps.contains(QStringLiteral("..")) || steps.last().isEmpty())
        return std::nullopt;
    const qsizetype slash = hostPath.lastIndexOf(QLatin1Char('/'));
    const qsizetype relSlash = rel->lastIndexOf(QLatin1Char('/'));
    bad_.push_back({relSlash < 0 ? QString() : rel->left(relSlash), hostPath.mid(slash + 1), PageHead::comparable(name),
                    fragment});
    return static_cast<qsizetype>(bad_.size()) - 1;
}

bool MoveFinder::claimed(int folder) const
{
    return claimedFolders_.contains(index_->folders()[folder].folded);
}

const QString& MoveFinder::titleOf(int file)
{
    auto known = titles_.find(file);
    if (known == titles_.end()) {
        const QString& name = index_->files()[file].name;
        known = titles_.insert(file, isPage(name) ? PageHead(index_->hostPath(file)).title() : QString());
    }
    return *known;
}

bool MoveFinder::anchorIn(int file, const QString& fragment)
{
    return !fragment.isEmpty() && isPage(index_->files()[file].name)
        && PageHead(index_->hostPath(file)).hasAnchor(fragment);
}

std::vector<std::optional<Move>> MoveFinder::find()
{
    std::vector<std::optional<Move>> moves(bad_.size());
    if (bad_.empty())
        return moves;
    index_ = std::make_unique<ServerIndex>(fs_, root_);

    // The bad links of one folder moved together when the folder did.
    QHash<QString, std::vector<qsizetype>> groups;
    for (qsizetype i = 0; i < static_cast<qsizetype>(bad_.size()); ++i)
        groups[bad_[i].folder].push_back(i);

    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        const int folder = index_->folderAt(group.key());
        Mapping mapping;
        // A folder that stayed kept its pages, or sent them below it; one that is gone, or
        // left empty, moved with its pages.
        if (folder >= 0 && !index_->filesIn(folder).empty())
            mapping = {folder, true};
        else
            mapping = mapFolder(*group);
        for (const qsizetype i : *group) {
            std::optional<Candidate> found;
            if (mapping.folder >= 0)
                found = within(bad_[i], mapping.folder, mapping.sure);
            if (!found)
                found = elsewhere(bad_[i]);
            if (found)
                moves[i] = Move{index_->hostPath(found->file), found->confidence};
        }
    }
    index_.reset();
    titles_.clear();
    votes_ = {};
    votedFor_ = {};
    return moves;
}

MoveFinder::Mapping MoveFinder::mapFolder(const std::vector<qsizetype>& group)
{
    // The names the group's pages are found under elsewhere, rarest first: a name few
    // folders hold tells where this one went; one every book has tells nothing alone.
    std::vector<std::pair<qsizetype, qsizetype>> names;  // (folders holding it, link)
    QSet<QString> seen;
    for (const qsizetype i : group) {
        const QString folded = bad_[i].name.toCaseFolded();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        const qsizetype holders = index_->countNamed(folded);
        if (holders > 0)
            names.emplace_back(holders, i);
    }
    if (names.empty())
        return {};
    std::sort(names.begin(), names.end());
    qsizetype weighed = 0;
    while (weighed < static_cast<qsizetype>(names.size()) && names[weighed].first <= kRareName)
        ++weighed;
    if (weighed == 0)
        weighed = std::min<qsizetype>(kNamesWeighed, static_cast<qsizetype>(names.size()));

    // Votes counted in an array over the folders, reset through the folders touched.
    votes_.resize(index_->folders().size(), 0);
    votedFor_.resize(index_->folders().size(), -1);
    std::vector<int> touched;
    for (qsizetype n = 0; n < weighed; ++n) {
        for (const int file : index_->named(bad_[names[n].second].name)) {
            const int f = index_->files()[file].folder;
            if (votedFor_[f] == n)
                continue;  // a name's files in one folder are one vote
            votedFor_[f] = static_cast<int>(n);
            if (votes_[f]++ == 0)
                touched.push_back(f);
        }
    }
    int most = 0;
    for (const int f : touched)
        most = std::max(most, votes_[f]);
    std::vector<int> top;
    for (const int f : touched) {
        if (votes_[f] == most)
            top.push_back(f);
        votes_[f] = 0;
        votedFor_[f] = -1;
    }
    std::sort(top.begin(), top.end());

    const QString oldBase = baseOf(bad_[group.front()].folder);
    struct Weighed {
        int folder;
        int titles;
        bool similar;
        bool unclaimed;
        auto key() const { return std::tuple(titles, similar); }
    };
    std::vector<Weighed> weighedFolders;
    for (const int f : top)
        weighedFolders.push_back({f, 0, similarNames(baseOf(index_->folders()[f].folded), oldBase), !claimed(f)});
    // Too many alike: those the favourites no longer reach, then those of a like name.
    const auto narrow = [&](auto keep) {
        if (static_cast<qsizetype>(weighedFolders.size()) <= kFoldersWeighed)
            return;
        std::vector<Weighed> kept;
        std::copy_if(weighedFolders.begin(), weighedFolders.end(), std::back_inserter(kept), keep);
        weighedFolders = std::move(kept);
    };
    narrow([](const Weighed& w) { return w.unclaimed; });
    narrow([](const Weighed& w) { return w.similar; });
    if (weighedFolders.empty() || static_cast<qsizetype>(weighedFolders.size()) > kFoldersWeighed)
        return {};

    // Titles: a page of the group whose favourite's name is the title of the page of that
    // name in the candidate folder. Not read where one folder alone kept the old name.
    const auto similar =
        std::count_if(weighedFolders.begin(), weighedFolders.end(), [](const Weighed& w) { return w.similar; });
    if (weighedFolders.size() > 1 && similar != 1) {
        for (Weighed& w : weighedFolders) {
            qsizetype asked = 0;
            for (const qsizetype i : group) {
                if (bad_[i].title.isEmpty() || asked == kTitlesPerFolder)
                    continue;
                for (const int file : index_->filesIn(w.folder)) {
                    if (index_->files()[file].name.compare(bad_[i].name, Qt::CaseInsensitive) == 0) {
                        ++asked;
                        if (titleOf(file) == bad_[i].title)
                            ++w.titles;
                        break;
                    }
                }
            }
        }
    }
    std::sort(weighedFolders.begin(), weighedFolders.end(), [](const Weighed& a, const Weighed& b) {
        return std::tuple(a.titles, a.similar, a.unclaimed) > std::tuple(b.titles, b.similar, b.unclaimed);
    });
    const Weighed& best = weighedFolders.front();
    if (weighedFolders.size() == 1)
        return {best.folder, most >= 2 || best.similar || best.titles > 0};
    const Weighed& second = weighedFolders[1];
    if (best.key() > second.key())
        return {best.folder, most >= 2 || best.titles > 0};
    if (best.unclaimed && !second.unclaimed)
        return {best.folder, false};  // a guess: the one folder no favourite still reaches
    return {};
}

std::optional<int> MoveFinder::singledOut(const Bad& bad, const std::vector<int>& files)
{
    if (static_cast<qsizetype>(files.size()) > kHeadsPerName)
        return std::nullopt;
    std::vector<int> titled;
    for (const int file : files) {
        if (!bad.title.isEmpty() && titleOf(file) == bad.title)
            titled.push_back(file);
    }
    if (titled.size() == 1)
        return titled.front();
    const std::vector<int>& among = titled.empty() ? files : titled;
    std::vector<int> anchored;
    if (!bad.fragment.isEmpty()) {
        for (const int file : among) {
            if (anchorIn(file, bad.fragment))
                anchored.push_back(file);
        }
    }
    if (anchored.size() == 1 && !titled.empty())
        return anchored.front();
    return std::nullopt;
}

std::optional<MoveFinder::Candidate> MoveFinder::within(const Bad& bad, int folder, bool sure)
{
    const QString name = bad.name.toCaseFolded();
    const QString stem = ServerIndex::stemOf(name);
    const Confidence certain = sure ? Confidence::High : Confidence::Low;
    const auto one = [&](const std::vector<int>& files, Confidence confidence) -> std::optional<Candidate> {
        if (files.size() == 1)
            return Candidate{files.front(), confidence};
        if (const std::optional<int> file = singledOut(bad, files))
            return Candidate{*file, Confidence::Low};
        return std::nullopt;
    };

    // The same name in the folder (renamed or moved as a whole), or with another extension,
    // or in a subfolder: only the folder and what lies below it are looked at.
    std::vector<int> same, otherExtension, below;
    std::vector<std::pair<int, int>> folders{{folder, 0}};  // (folder, depth below it)
    for (std::size_t f = 0; f < folders.size(); ++f) {
        const auto [at, depth] = folders[f];
        for (const int file : index_->filesIn(at)) {
            const QString& folded = index_->files()[file].folded;
            if (folded == name)
                (depth == 0 ? same : below).push_back(file);
            else if (depth == 0 && ServerIndex::stemOf(folded) == stem)
                otherExtension.push_back(file);
        }
        if (depth < kSubfolderDepth) {
            for (const int child : index_->folders()[at].children)
                folders.emplace_back(child, depth + 1);
        }
    }
    if (!same.empty())
        return one(same, certain);
    if (!otherExtension.empty())
        return one(otherExtension, certain);
    // Moved into a subfolder: a common name there may be that subfolder's own page.
    if (!below.empty())
        return one(below, isCommonName(stem) ? Confidence::Low : certain);

    // Renamed with its title kept.
    if (bad.title.isEmpty())
        return std::nullopt;
    const std::vector<int>& files = index_->filesIn(folder);
    if (static_cast<qsizetype>(files.size()) > kHeadsPerFolder)
        return std::nullopt;
    std::vector<int> titled;
    for (const int file : files) {
        if (isFrontPage(ServerIndex::stemOf(index_->files()[file].name)) && !isFrontPage(stem))
            continue;
        if (titleOf(file) == bad.title)
            titled.push_back(file);
    }
    if (titled.size() == 1)
        return Candidate{titled.front(), isCommonName(stem) ? Confidence::Low : certain};
    if (titled.size() > 1 && !bad.fragment.isEmpty()) {
        std::vector<int> anchored;
        for (const int file : titled) {
            if (anchorIn(file, bad.fragment))
                anchored.push_back(file);
        }
        if (anchored.size() == 1)
            return Candidate{anchored.front(), Confidence::Low};
    }
    return std::nullopt;
}

std::optional<MoveFinder::Candidate> MoveFinder::elsewhere(const Bad& bad)
{
    const QString name = bad.name.toCaseFolded();
    const QString stem = ServerIndex::stemOf(name);
    const std::vector<int>& same = index_->named(name);
    // A name only one page on the server has: that page, moved to another book.
    if (same.size() == 1 && !isCommonName(stem))
        return Candidate{same.front(), Confidence::High};
    if (!same.empty()) {
        // Many books have a page of this name: one whose title is the favourite's may be
        // it, but another book's page of a common name is never more than a guess.
        if (const std::optional<int> file = singledOut(bad, same))
            return Candidate{*file, Confidence::Low};
        return std::nullopt;
    }
    std::vector<int> otherExtension;
    for (const int file : index_->stemmed(stem))
        otherExtension.push_back(file);
    if (otherExtension.size() == 1 && !isCommonName(stem))
        return Candidate{otherExtension.front(), Confidence::Low};
    if (const std::optional<int> file = singledOut(bad, otherExtension))
        return Candidate{*file, Confidence::Low};
    return std::nullopt;
}

}  // namespace qx::moves
