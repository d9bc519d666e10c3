#include "game/Resources.h"

#include <string_view>

// Defined by the sources that the build generates from the layout files.
extern const std::string_view PlumwickFormLayoutText;
extern const std::string_view PlumwickFormWindowsViewText;

namespace PlumwickUnit1 {

scene::TLayoutResource PlumwickLayout() { return {"TPLUMWICKFORM", PlumwickFormLayoutText}; }

std::vector<scene::TLayoutResource> PlumwickViews() {
    return {{"TPLUMWICKFORM_WINDOWS", PlumwickFormWindowsViewText}};
}

std::unique_ptr<TPlumwickForm> CreatePlumwickForm() {
    auto form = std::make_unique<TPlumwickForm>();
    form->CreateFromLayout(PlumwickLayout(), PlumwickViews());
    return form;
}

}  // namespace PlumwickUnit1
