// A second copy for the single-instance tests: "acquire NAME" ends with 0
// when it got the lock and 1 when another process holds it; "ask NAME
// PART..." hands the parts to the running copy and prints what came back:
// the answer's text as it came, then "reached=<0|1> status=<n|none>".
#include <cstdio>
#include <string>
#include <vector>

#include "platform/single_instance.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string verb = argv[1];
    auto instance = platform::CreateSingleInstance(argv[2]);
    if (verb == "acquire") return instance->Acquire() ? 0 : 1;
    if (verb != "ask") return 2;
    const std::vector<std::string> parts(argv + 3, argv + argc);
    const platform::InstanceAnswer answer =
        instance->Ask(parts, [](platform::AnswerStream stream, const std::string& text) {
            std::printf("%s:%s\n", stream == platform::AnswerStream::Out ? "out" : "err", text.c_str());
        });
    std::printf("reached=%d status=%s\n", answer.reached ? 1 : 0,
                answer.status ? std::to_string(*answer.status).c_str() : "none");
    return 0;
}
