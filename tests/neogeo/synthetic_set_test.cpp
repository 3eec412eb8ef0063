// The real program on the synthetic set, as a user's run: the set loads from a
// folder and from a zip archive.
#include <gtest/gtest.h>

#include "support/synthetic_run.h"

namespace {

TEST(SyntheticSet, LoadsAsFolderAndAsZip) {
    for (SetForm form : {SetForm::Folder, SetForm::Zip}) {
        SCOPED_TRACE(form == SetForm::Zip ? "zip" : "folder");
        SyntheticFolder folder(form);
        SyntheticRunOptions options;
        options.seconds = 1;
        SyntheticRun run = folder.run(options);
        EXPECT_NE(run.log.find(" * Puzzled / Joy Joy Kid *"), std::string::npos) << run.log;
        for (const char *file : {"joy_p1.rom", "neo-geo.rom", "ng-sm1.rom", "joy_m1.rom", "joy_c2.rom"})
            EXPECT_NE(run.log.find(std::string("loading ") + file), std::string::npos) << file;
        EXPECT_EQ(run.log.find("NOT FOUND"), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find("Unable to initialize"), std::string::npos) << run.log;
    }
}

}  // namespace
