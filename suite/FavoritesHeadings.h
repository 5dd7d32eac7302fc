#pragma once

#include "FavoritesVocabulary.h"
#include "platform/Error.h"
#include "platform/xml/Xml.h"

#include <cstddef>
#include <iterator>

namespace qx::favorites {

namespace detail {

template <typename Parent, typename Visit>
void visitLevel(const xml::Node& holder, std::size_t level, const Parent& parent, Visit& visit)
{
    for (const xml::Node& heading : holder.childNodes()) {
        if (heading.asElement().attribute(kLevel) != kLevels[level])
            continue;
        const Parent own = visit(heading, parent);
        if (level + 1 < std::size(kLevels))
            visitLevel(heading, level + 1, own, visit);
    }
}

}  // namespace detail

// Visits a book's headings in the order a reader meets them: each H1 of the heading tree,
// right after it each H2 it holds, right after each of those the H3s it holds. Anything
// else (another level, a heading outside its level's parent, comments) is passed over
// with all it holds. `visit(heading, parent)` returns what the heading's own headings get
// as their parent (the walk: its place among the favourites); `top` is what the H1s get.
// Whatever `visit` raises ends the visit. Raises 91 when there is no heading tree.
//
// The walk over the favourites and the look-ahead that queues its tests both visit the
// headings through this: what one tests, the other has queued.
template <typename Parent, typename Visit>
void visitHeadings(const xml::Node& headings, const Parent& top, Visit&& visit)
{
    if (headings.isNull())
        throw classicError(err::ObjectVariableNotSet);
    detail::visitLevel(headings, 0, top, visit);
}

}  // namespace qx::favorites
