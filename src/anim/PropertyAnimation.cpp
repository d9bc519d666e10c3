/*
 * Resolves a dotted path to a property and holds the result while the animation uses it. Start
 * resolves only when nothing is held, and Stop, a new path or a new parent drops it. A run that
 * ends by itself in ProcessTick bypasses Stop, so its target stays held for the next Start.
 */
#include "anim/PropertyAnimation.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace anim {

namespace {

bool SameText(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The segments are views into `path`, which must outlive them; the resolver also relies on this to
// compute offsets by pointer.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t begin = 0;
    while (true) {
        const std::size_t dot = path.find('.', begin);
        // For the last segment `dot` is npos, and substr cuts the oversized count to the end of
        // the text.
        segments.push_back(path.substr(begin, dot - begin));
        if (dot == std::string_view::npos) break;
        begin = dot + 1;
    }
    return segments;
}

}  // namespace

scene::TPropRef ResolveAnimatedProperty(scene::TObject& parent, std::string_view path) {
    if (path.empty()) return {};
    const std::vector<std::string_view> segments = SplitPath(path);
    scene::TPersistent* target = &parent;
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        const scene::TPropInfo* info = target->TypeInfo().Find(segments[i]);
        if (info && info->Kind == scene::TPropKind::Object) {
            target = info->GetObject(*target);
            // A published object property that is currently null ends the search; siblings are not
            // tried.
            if (!target) return {};
            continue;
        }
        // Not an object of the current target: a sibling object of the animation, such as
        // "Rectangle2.Fill.Color" on an animation inside a column.
        const std::string_view rest =
            path.substr(static_cast<std::size_t>(segments[i + 1].data() - path.data()));
        // A name match alone is not enough: the child must also resolve the rest of the path, so
        // among children with equal names the first that fits wins.
        scene::TObject* found = nullptr;
        for (std::size_t c = 0; c < parent.ChildrenCount() && !found; ++c) {
            scene::TObject* child = parent.Children(c);
            if (SameText(child->Name(), segments[i]) && scene::ResolvePropertyPath(*child, rest))
                found = child;
        }
        if (!found) return {};
        target = found;
    }
    const scene::TPropInfo* info = target->TypeInfo().Find(segments.back());
    if (!info || info->Kind == scene::TPropKind::Object) return {};
    return {target, info};
}

const scene::TTypeInfo& TCustomPropertyAnimation::StaticTypeInfo() {
    using T = TCustomPropertyAnimation;
    static const scene::TTypeInfo info(
        "TCustomPropertyAnimation", &TAnimation::StaticTypeInfo(),
        {scene::props::Text<T>("PropertyName", &T::PropertyName, &T::SetPropertyName)});
    return info;
}

void TCustomPropertyAnimation::SetPropertyName(const std::string& v) {
    if (v == PropertyName_) return;
    PropertyName_ = v;
    Target_ = {};
}

void TCustomPropertyAnimation::ParentChanged() {
    TAnimation::ParentChanged();
    // The path is relative to the parent, so a target found under the old one no longer applies.
    Target_ = {};
}

void TCustomPropertyAnimation::Start() {
    if (!Target_) {
        if (Parent()) Target_ = ResolveAnimatedProperty(*Parent(), PropertyName_);
        // Leaving before the base Start means the animation neither runs nor registers with the
        // clock.
        if (!Target_) return;
    }
    TAnimation::Start();
}

void TCustomPropertyAnimation::Stop() {
    // The base Stop writes the end value, so the target must be dropped only afterwards.
    TAnimation::Stop();
    Target_ = {};
}

const scene::TPropRef* TCustomPropertyAnimation::TargetOfKind(scene::TPropKind kind) const {
    if (!Target_ || Target_.Info->Kind != kind || Target_.Info->IsReadOnly()) return nullptr;
    return &Target_;
}

}  // namespace anim
