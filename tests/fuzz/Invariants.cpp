#include "Invariants.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "game/PlumwickUnit1.h"

namespace hardening {

namespace {

using PlumwickUnit1::TPlumwickForm;

std::string Where(const scene::TObject& o) {
    return o.Name().empty() ? "a " + o.ClassName() : o.Name();
}

// Every property of a class, ancestors' first; the table is built once per class, since the
// watcher runs after every event of a fuzz input.
const std::vector<const scene::TPropInfo*>& AllProperties(const scene::TTypeInfo& type) {
    static std::unordered_map<const scene::TTypeInfo*, std::vector<const scene::TPropInfo*>> cache;
    auto it = cache.find(&type);
    if (it == cache.end()) it = cache.emplace(&type, type.All()).first;
    return it->second;
}

// The first published float of `object` that is not finite, through its object-valued
// properties (Position, Margins, Fill.Gradient.StartPosition, ...), as its path; nullopt when
// all are finite.
std::optional<std::string> NonFiniteProperty(scene::TPersistent& object) {
    for (const scene::TPropInfo* p : AllProperties(object.TypeInfo())) {
        if (p->Kind == scene::TPropKind::Object) {
            if (scene::TPersistent* inner = p->GetObject(object))
                if (auto bad = NonFiniteProperty(*inner); bad) return p->Name + "." + *bad;
        } else if (p->Kind == scene::TPropKind::Float && p->Get) {
            const float v = std::get<float>(p->Get(object));
            if (!std::isfinite(v)) return p->Name + " is " + std::to_string(v);
        }
    }
    return std::nullopt;
}

// The whole tree under `object`: its properties and, for a control, its absolute rectangle,
// which folds in every transform above it.
std::optional<std::string> NonFinite(scene::TObject& object) {
    if (auto bad = NonFiniteProperty(object); bad) return Where(object) + "." + *bad;
    if (const auto* control = dynamic_cast<const scene::TControl*>(&object)) {
        const scene::TRectF r = control->AbsoluteRect();
        if (!std::isfinite(r.Left) || !std::isfinite(r.Top) || !std::isfinite(r.Right) ||
            !std::isfinite(r.Bottom))
            return Where(object) + ".AbsoluteRect is not finite";
    }
    for (std::size_t i = 0; i < object.ChildrenCount(); ++i)
        if (auto bad = NonFinite(*object.Children(i)); bad) return bad;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> TInvariantWatch::Check(const TPlumwickForm& constForm, TScope scope) {
    // Reading a property goes through the same table as writing it, which wants a mutable
    // object; nothing here writes.
    auto& form = const_cast<TPlumwickForm&>(constForm);
    const scene::TLayout& world = *form.LayoutWorld;

    TSnapshot now;
    if (world.ChildrenCount() != 16)
        return "LayoutWorld has " + std::to_string(world.ChildrenCount()) + " children, not 16";
    if (world.Children(15) != form.LayoutBird) return "LayoutBird is not the last child";
    for (std::size_t i = 0; i < 15; ++i) {
        const auto* column = dynamic_cast<const scene::TLayout*>(world.Children(i));
        if (!column) return "child " + std::to_string(i) + " of LayoutWorld is not a column";
        if (column->ChildrenCount() != 2)
            return "column " + std::to_string(i) + " has " +
                   std::to_string(column->ChildrenCount()) + " children, not 2";
        for (std::size_t k = 0; k < 2; ++k) {
            const auto* pipe = dynamic_cast<const scene::TControl*>(column->Children(k));
            if (!pipe)
                return "pipe " + std::to_string(k) + " of column " + std::to_string(i) +
                       " is not a control";
            now.PipeHeights[2 * i + k] = pipe->Height();
        }
        if (column->Tag() != 0 && column->Tag() != 1)
            return "column " + std::to_string(i) + " has Tag " + std::to_string(column->Tag());
        now.ColumnX[i] = column->Position().X();
    }
    const float gap = form.TagFloat();
    if (!(gap >= 0 && gap <= 1)) return "the last gap value is " + std::to_string(gap);

    now.Score = form.StartButton1->Tag();
    now.Best = world.Tag();
    now.InPlay = world.HitTest();
    now.Over = form.StartButton1->Visible();
    const bool ticking = form.FloatAnimationFlugelShlag->Running();
    if (now.Score < 0) return "the score is " + std::to_string(now.Score);
    if (now.Best < 0) return "the best score is " + std::to_string(now.Best);

    // The four states of a game: waiting (in play, no ticks), in play (ticks), crashed (not in
    // play, ticks) and over (not in play, no ticks, the button shown).
    if (now.Over && (now.InPlay || ticking))
        return "the button shows while the game is in play or ticking";
    if (!now.Over && !ticking && !now.InPlay)
        return "no game is running and none is waiting, but the button is hidden";

    if (scope == TScope::Everything)
        if (auto bad = NonFinite(form); bad) return bad;

    if (Last_) {
        const TSnapshot& last = *Last_;
        const bool reset = last.Over && !now.Over;
        if (now.Best < last.Best)
            return "the best score fell from " + std::to_string(last.Best) + " to " +
                   std::to_string(now.Best);
        if (!last.InPlay && now.InPlay && !reset)
            return "the game came back into play without a Reset";
        if (reset && now.Score != 0)
            return "a new game starts with score " + std::to_string(now.Score);
        if (!reset && now.Score < last.Score)
            return "the score fell from " + std::to_string(last.Score) + " to " +
                   std::to_string(now.Score);
        if (!last.Over && now.Over && now.Best != std::max(last.Best, now.Score))
            return "after the game the best score is " + std::to_string(now.Best) +
                   ", not the greater of " + std::to_string(last.Best) + " and " +
                   std::to_string(now.Score);
        // Out of play the course is frozen and nothing is scored: only a Reset moves it.
        if (!last.InPlay && !now.InPlay) {
            if (now.Score != last.Score) return "the score changed out of play";
            if (now.ColumnX != last.ColumnX) return "a column moved out of play";
            if (now.PipeHeights != last.PipeHeights) return "a gap changed out of play";
        }
    }
    Last_ = std::move(now);
    return std::nullopt;
}

}  // namespace hardening
