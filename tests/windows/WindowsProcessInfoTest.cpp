/*
 * Checks the process-information queries. For the running test it checks the process id, the
 * executable path and the product version. The same values are checked for a helper program copied
 * into a non-ASCII folder whose name has spaces. Further cases cover the fallback from the version
 * text to the fixed version numbers, and the error for files with no version resource. Helper
 * programs are taken from the test program's own folder.
 */
#include "WindowsTestSupport.h"

#include "platform/windows/WindowsProcessInfo.h"

namespace {

using namespace windows_test;
using platform::toUtf8;
using platform::WindowsProcessInfo;

std::wstring helper(const wchar_t *name)
{
    return programFolder() + L"\\" + name;
}

TEST(WindowsProcessInfoTest, DescribesThisProcess)
{
    WindowsProcessInfo info;
    EXPECT_EQ(info.processId(), static_cast<std::int64_t>(GetCurrentProcessId()));
    const std::string path = info.executablePath();
    EXPECT_EQ(path, toUtf8(programFolder()) + "\\windows_platform_tests.exe");
    EXPECT_NE(GetFileAttributesW(platform::toWide(path).c_str()), INVALID_FILE_ATTRIBUTES);
    // The test carries the program's own version resource.
    EXPECT_EQ(info.productVersion(), "1.99.4");
}

TEST(WindowsProcessInfoTest, ExecutableInAFolderWithSpacesAndNonAsciiReportsItsPath)
{
    TemporaryFolder temp;
    const std::wstring folder = temp.file(L"Th\u01b0 m\u1ee5c c\u00f3 d\u1ea5u c\u00e1ch \u2713");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring copy = folder + L"\\tamso dozi \u00e9.exe";
    // TRUE as the last argument makes CopyFileW fail if the copy already exists, so the test
    // always runs a fresh copy.
    ASSERT_TRUE(CopyFileW(helper(L"process_report.exe").c_str(), copy.c_str(), TRUE));

    const ProgramRun run = runProgram(copy);
    EXPECT_EQ(run.exitCode, 0u);
    // The helper prints its path, product version and process id on separate lines. Matching the
    // id against the run's own id shows that the copied program reported itself.
    EXPECT_EQ(run.output, toUtf8(copy) + "\n1.99.4\n" + std::to_string(run.processId) + "\n");
}

TEST(WindowsProcessInfoTest, ProductVersionFallsBackToTheVersionNumbers)
{
    struct Case
    {
        const wchar_t *program;
        std::string version;
    };
    const Case cases[] = {
        {L"process_report.exe", "1.99.4"},      // the ProductVersion text
        {L"version_numbers_only.exe", "2.5.7"}, // no text: the fixed numbers
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowsProcessInfo::productVersionOf(helper(c.program)), c.version) << toUtf8(c.program);
}

TEST(WindowsProcessInfoTest, FileWithoutVersionResourceIsAnError)
{
    // A file without a version resource and a file that does not exist both fail at the
    // GetFileVersionInfoSizeW step.
    for (const wchar_t *program : {L"no_version_resource.exe", L"missing.exe"}) {
        const std::string text = errorOf([&] { WindowsProcessInfo::productVersionOf(helper(program)); });
        EXPECT_NE(text.find("GetFileVersionInfoSizeW failed"), std::string::npos) << text;
    }
}

} // namespace
