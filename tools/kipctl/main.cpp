// kipctl: talk to KIP services and system-wide notifications from a shell.
#include "Foundation/FileUtilities.h"
#include "Foundation/JSON.h"
#include "Foundation/RunLoop.h"
#include "Foundation/VornRoot.h"
#include "KIP/KIPConnection.h"
#include "KIP/KIPError.h"
#include "KIP/KIPLaunchEvents.h"
#include "KIP/KIPListener.h"
#include "KIP/SystemNotificationCenter.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vorn;

namespace {

const char* kUsage =
    "usage: kipctl [--root DIR] [--timeout SECONDS] <command> ...\n"
    "\n"
    "commands:\n"
    "  list                                   services with a socket under <root>/run\n"
    "  call [--privileged] SERVICE OPERATION [KEY=VALUE ...]\n"
    "                                         call an exported operation, print the reply as JSON\n"
    "  send [--privileged] SERVICE MESSAGE [KEY=VALUE ...]\n"
    "                                         send a one-way message\n"
    "  post NAME                              post a system-wide notification\n"
    "  watch NAME [--count N]                 print each post of NAME (with the sender's pid and uid)\n"
    "  get-state NAME                         print the 64-bit state of NAME\n"
    "  set-state NAME VALUE                   set the 64-bit state of NAME\n"
    "  event STREAM [KEY=VALUE ...]           post a launch event to a stream\n"
    "\n"
    "VALUE is read as true/false, an integer, a real, or else a string; text that opens\n"
    "with { or [ is JSON (data as {\"data\": \"<hex>\"}); @FILE is a property list read\n"
    "from FILE (XML or binary), e.g. a whole profile: configuration=@profile.plist.\n"
    "The root is --root, else $VORN_ROOT, else $XDG_DATA_HOME/vorn.\n"
    "Exit status: 0 done, 1 the service or system failed, 2 bad usage, 3 timed out.\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "kipctl: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// {"data": "<hex>"} is data, as the replies print it; objects and arrays inside are read the same way.
std::optional<Value> fromJSONValue(const Value& value, std::string& bad) {
    if (const auto* dictionary = value.asDictionary()) {
        if (dictionary->size() == 1 && dictionary->string("data")) {
            const std::string hex = *dictionary->string("data");
            auto nibble = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10; };
            if (hex.size() % 2 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                bad = "not hex data: " + hex;
                return std::nullopt;
            }
            Data data;
            for (std::size_t i = 0; i < hex.size(); i += 2) data.push_back(std::uint8_t(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
            return Value(std::move(data));
        }
        Dictionary out;
        for (const auto& [key, item] : *dictionary) {
            auto converted = fromJSONValue(item, bad);
            if (!converted) return std::nullopt;
            out.set(key, std::move(*converted));
        }
        return Value(std::move(out));
    }
    if (const auto* array = value.asArray()) {
        Array out;
        for (const auto& item : *array) {
            auto converted = fromJSONValue(item, bad);
            if (!converted) return std::nullopt;
            out.push_back(std::move(*converted));
        }
        return Value(std::move(out));
    }
    return value;
}

// VALUE: @FILE is a property list read from FILE; text that opens with { or [ is JSON;
// else true/false, an integer, a real, or a string.
std::optional<Value> parseValue(const std::string& text, std::string& bad) {
    if (text.starts_with("@")) {
        auto value = readPropertyListFile(text.substr(1));
        if (!value) {
            bad = "cannot read the property list " + text.substr(1) + ": " + value.error().description();
            return std::nullopt;
        }
        return *value;
    }
    if (text.starts_with("{") || text.starts_with("[")) {
        auto value = JSON::parse(text);
        if (!value) {
            bad = "not JSON: " + text + " (" + value.error().description() + ")";
            return std::nullopt;
        }
        return fromJSONValue(*value, bad);
    }
    if (text == "true") return Value(true);
    if (text == "false") return Value(false);
    char* end = nullptr;
    errno = 0;
    long long i = std::strtoll(text.c_str(), &end, 10);
    if (!text.empty() && *end == '\0' && errno == 0) return Value(std::int64_t(i));
    double d = std::strtod(text.c_str(), &end);
    if (!text.empty() && *end == '\0') return Value(d);
    return Value(text);
}

std::optional<Dictionary> parseArguments(const std::vector<std::string>& pairs, std::string& bad) {
    Dictionary d;
    for (const auto& pair : pairs) {
        auto eq = pair.find('=');
        if (eq == std::string::npos || eq == 0) {
            bad = "argument is not KEY=VALUE: " + pair;
            return std::nullopt;
        }
        auto value = parseValue(pair.substr(eq + 1), bad);
        if (!value) return std::nullopt;
        d.set(pair.substr(0, eq), std::move(*value));
    }
    return d;
}

// JSON, with data as {"data": "<hex>"} and dates as {"date": "<ISO 8601>"}.
void appendJSON(std::string& out, const Value& value, int indent) {
    const std::string pad(std::size_t(indent) * 2, ' ');
    const std::string inner(std::size_t(indent + 1) * 2, ' ');
    switch (value.type()) {
    case ValueType::Null: out += "null"; break;
    case ValueType::Boolean: out += *value.asBool() ? "true" : "false"; break;
    case ValueType::Integer: out += std::to_string(*value.asInteger()); break;
    case ValueType::Real: {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", *value.asReal());
        out += text;
        break;
    }
    case ValueType::String: JSON::appendString(out, *value.asString()); break;
    case ValueType::Data: {
        static const char* hex = "0123456789abcdef";
        std::string h;
        for (std::uint8_t b : *value.asData()) {
            h += hex[b >> 4];
            h += hex[b & 15];
        }
        out += "{\"data\": \"" + h + "\"}";
        break;
    }
    case ValueType::Date:
        out += "{\"date\": ";
        JSON::appendString(out, value.asDate()->description());
        out += "}";
        break;
    case ValueType::Array: {
        const Array& a = *value.asArray();
        if (a.empty()) {
            out += "[]";
            break;
        }
        out += "[\n";
        for (std::size_t i = 0; i < a.size(); ++i) {
            out += inner;
            appendJSON(out, a[i], indent + 1);
            out += i + 1 < a.size() ? ",\n" : "\n";
        }
        out += pad + "]";
        break;
    }
    case ValueType::Dictionary: {
        const Dictionary& d = *value.asDictionary();
        if (d.empty()) {
            out += "{}";
            break;
        }
        out += "{\n";
        std::size_t i = 0;
        for (const auto& [key, v] : d) {
            out += inner;
            JSON::appendString(out, key);
            out += ": ";
            appendJSON(out, v, indent + 1);
            out += ++i < d.size() ? ",\n" : "\n";
        }
        out += pad + "}";
        break;
    }
    }
}

std::string errorText(const Error& e) { return e.description(); }

int callOrSend(bool isCall, std::vector<std::string> args, double timeout) {
    std::uint64_t options = 0;
    if (!args.empty() && args[0] == "--privileged") {
        options = kKIPConnectionPrivileged;
        args.erase(args.begin());
    }
    if (args.size() < 2) return usageError(isCall ? "call needs SERVICE OPERATION" : "send needs SERVICE MESSAGE");
    if (!KIPConnection::isValidServiceName(args[0])) return usageError("invalid service name: " + args[0]);
    std::string bad;
    auto arguments = parseArguments(std::vector<std::string>(args.begin() + 2, args.end()), bad);
    if (!arguments) return usageError(bad);
    auto connection = KIPConnection::make(args[0], options);
    connection->resume();
    int status = 3;
    bool done = false;
    if (isCall) {
        connection->call(args[1], *arguments, [&](Expected<Dictionary> reply) {
            if (reply) {
                std::string out;
                appendJSON(out, Value(*reply), 0);
                std::printf("%s\n", out.c_str());
                status = 0;
            } else {
                std::fprintf(stderr, "kipctl: %s\n", errorText(reply.error()).c_str());
                status = 1;
            }
            done = true;
        });
    } else {
        connection->send(args[1], *arguments, [&](const Error& e) {
            std::fprintf(stderr, "kipctl: %s\n", errorText(e).c_str());
            status = 1;
            done = true;
        });
        // A round trip that fails only if the service is gone tells us the message left.
        connection->call("", {}, [&](Expected<Dictionary> r) {
            if (!done) status = (r || r.error().is(kKIPErrorDomain, kKIPErrorUnknownOperation)) ? 0 : 1;
            if (status == 1 && !done) std::fprintf(stderr, "kipctl: %s\n", errorText(r.error()).c_str());
            done = true;
        });
    }
    RunLoop::main().runUntil([&] { return done; }, timeout);
    if (!done) std::fprintf(stderr, "kipctl: no answer within %.1f s\n", timeout);
    connection->invalidate();
    RunLoop::main().runUntilIdle();
    return status;
}

int watch(std::vector<std::string> args) {
    if (args.empty()) return usageError("watch needs NAME");
    long count = -1;
    if (args.size() == 3 && args[1] == "--count") {
        count = std::strtol(args[2].c_str(), nullptr, 10);
        if (count <= 0) return usageError("--count needs a positive number");
    } else if (args.size() != 1) {
        return usageError("watch takes NAME [--count N]");
    }
    long seen = 0;
    auto token = SystemNotificationCenter::shared().registerObserver(args[0], nullptr, [&](const SystemNotification& n) {
        std::printf("%s from pid %d uid %d\n", n.name.c_str(), int(n.senderProcessIdentifier), int(n.senderUserIdentifier));
        std::fflush(stdout);
        if (++seen == count) RunLoop::main().stop();
    });
    if (!token) {
        std::fprintf(stderr, "kipctl: %s\n", errorText(token.error()).c_str());
        return 1;
    }
    RunLoop::main().run();
    SystemNotificationCenter::shared().cancel(*token);
    return 0;
}

int run(std::vector<std::string> args, double timeout) {
    const std::string command = args.front();
    args.erase(args.begin());
    auto& center = SystemNotificationCenter::shared();
    auto report = [](const std::optional<Error>& e) {
        if (!e) return 0;
        std::fprintf(stderr, "kipctl: %s\n", errorText(*e).c_str());
        return 1;
    };
    if (command == "list") {
        if (!args.empty()) return usageError("list takes no arguments");
        for (const auto& name : KIPListener::listServices()) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (command == "call" || command == "send") return callOrSend(command == "call", std::move(args), timeout);
    if (command == "post") {
        if (args.size() != 1) return usageError("post needs NAME");
        return report(center.post(args[0]));
    }
    if (command == "watch") return watch(std::move(args));
    if (command == "get-state") {
        if (args.size() != 1) return usageError("get-state needs NAME");
        auto state = center.state(args[0]);
        if (!state) return report(state.error());
        std::printf("%llu\n", static_cast<unsigned long long>(*state));
        return 0;
    }
    if (command == "set-state") {
        if (args.size() != 2) return usageError("set-state needs NAME VALUE");
        char* end = nullptr;
        errno = 0;
        unsigned long long value = std::strtoull(args[1].c_str(), &end, 0);
        if (args[1].empty() || *end != '\0' || errno != 0 || args[1][0] == '-')
            return usageError("VALUE must be an unsigned 64-bit number");
        return report(center.setState(args[0], value));
    }
    if (command == "event") {
        if (args.empty()) return usageError("event needs STREAM");
        std::string bad;
        auto event = parseArguments(std::vector<std::string>(args.begin() + 1, args.end()), bad);
        if (!event) return usageError(bad);
        return report(KIPLaunchEvents::post(args[0], *event));
    }
    return usageError("unknown command: " + command);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    double timeout = 10.0;
    while (!args.empty() && args[0].rfind("--", 0) == 0) {
        if (args[0] == "--help" || args[0] == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (args[0] == "--root" && args.size() >= 2) {
            VornRoot::setPath(args[1]);
            args.erase(args.begin(), args.begin() + 2);
        } else if (args[0] == "--timeout" && args.size() >= 2) {
            timeout = std::strtod(args[1].c_str(), nullptr);
            if (!(timeout > 0)) return usageError("--timeout needs a positive number of seconds");
            args.erase(args.begin(), args.begin() + 2);
        } else {
            return usageError("unknown option: " + args[0]);
        }
    }
    if (args.empty()) return usageError("no command given");
    return run(std::move(args), timeout);
}
