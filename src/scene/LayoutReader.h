// The stored-layout reader: a form and its objects as nested text, one setting a line.
//
//   object PlumwickForm: TPlumwickForm       the root: must name the form's own class
//     Caption = 'Plumwick'                   text in single quotes ('' is one quote; #10 a
//     ClientWidth = 640                        character by code, joined with +)
//     Fill.Color = claBrown                  dotted paths into object-valued properties
//     Fill.Gradient.Points = <               a collection: items, each with its own settings
//       item
//         Color = xFF428EA6
//         Offset = 0.0031055901
//       end>
//     OnCreate = FormCreate                  an event bound to a handler by name
//     FormFactor.Devices = [Desktop]         a set
//     object LayoutWorld: TLayout            a child, created and appended in stored order
//       ...
//     end
//   end
//
// A view uses `inherited Name: TClass` to reach an object that the layout made, and changes
// only the settings it lists. Anything unknown (a class, a property, an enumeration value, a
// handler) is an error naming the line; nothing is skipped.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace scene {

class TObject;
class TForm;

class ELayoutError : public std::runtime_error {
public:
    ELayoutError(std::string source, int line, std::string message);
    const std::string& Source() const { return Source_; }
    int Line() const { return Line_; }
    const std::string& Message() const { return Message_; }

private:
    std::string Source_;
    int Line_;
    std::string Message_;
};

enum class TReadMode { Layout, View };

// Reads `text` into `root`. In Layout mode the text's root object must be of root's class and
// every nested `object` is created, owned by `root`; in View mode nested `inherited` objects
// name existing components of `root`. Throws ELayoutError.
void ReadLayout(TForm& root, std::string_view text, const std::string& source, TReadMode mode);

}  // namespace scene
