// Built as a program of its own that names none of the control classes in its code: each class
// registers itself from its own file as the program starts, and the scene library must be
// linked whole for a class known only by the name a layout gives to be registered at all.
#include <gtest/gtest.h>

#include <memory>

#include "scene/ClassRegistry.h"
#include "scene/Control.h"

using namespace scene;

TEST(ClassRegistry, EveryControlClassIsMadeByName) {
    for (const char* name :
         {"TLayout", "TRectangle", "TEllipse", "TCircle", "TPie", "TLabel", "TButton"}) {
        SCOPED_TRACE(name);
        const std::unique_ptr<TObject> made = TClassRegistry::Instance().Create(name);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->ClassName(), name);
        EXPECT_NE(dynamic_cast<TControl*>(made.get()), nullptr);
    }
    EXPECT_EQ(TClassRegistry::Instance().Create("TForm"), nullptr);
    EXPECT_EQ(TClassRegistry::Instance().Create("TNoSuchClass"), nullptr);
}
