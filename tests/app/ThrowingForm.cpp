// A program for the window tests: the platform with one form, covered by a rectangle whose
// every press throws, so that a test can open the error box when it wants to.
#include <memory>
#include <stdexcept>

#include "app/Application.h"
#include "scene/Form.h"
#include "scene/Shapes.h"

namespace {

class TThrowingForm : public scene::TForm {
public:
    TThrowingForm() {
        SetCaption("Plumwick throwing test");
        auto* target = Own(std::make_unique<scene::TRectangle>());
        target->SetAlign(scene::TAlignLayout::Client);
        target->OnMouseDown.Fn = [](scene::TObject*, scene::TMouseButton, scene::TShiftState, float,
                                    float) { throw std::runtime_error("test failure"); };
        AddObject(target);
    }
};

std::unique_ptr<TThrowingForm> CreateThrowingForm() { return std::make_unique<TThrowingForm>(); }

}  // namespace

int main() {
    app::Application.Initialize();
    app::Application.CreateForm(CreateThrowingForm);
    app::Application.Run();
    return app::Application.ExitCode();
}
