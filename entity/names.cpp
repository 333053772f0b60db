// The three name tables, 256 names each, in their fixed order: names are
// stored as indices, so the order is part of every saved simulation.
#include <array>

#include "entity/being.h"

namespace {

// Turns small numbers into name text. Callers reach the three private tables of string literals
// through the accessors at the end, which mask the index and return the stored pointer. At compile
// time longest() measures the tables, and the build stops if the longest possible full name would
// overflow BEING_NAME_SIZE. Nothing here changes at run time, so calls can come in any order.
// Changing an entry in place renames every being that holds its index, while inserting or removing
// one shifts the meaning of the indices after it.
constexpr std::array<const char *, 256> family_names = {
    "Abbott",  "Adams",   "Allen",   "Arnold",  "Ashton",  "Atkins", "Austin", "Bailey", "Baird",   "Baker",  "Ball",
    "Banks",   "Barker",  "Barlow",  "Barnes",  "Barton",  "Bates",  "Baxter", "Begum",  "Bell",    "Benson", "Berry",
    "Bird",    "Bishop",  "Black",   "Blair",   "Blake",   "Bloggs", "Bolton", "Bond",   "Booth",   "Bowden", "Bowen",
    "Boyd",    "Brennan", "Briggs",  "Brown",   "Browne",  "Bryant", "Bull",   "Burke",  "Burns",   "Burton", "Butler",
    "Byrne",   "Carr",    "Carroll", "Carter",  "Clark",   "Clarke", "Coates", "Cole",   "Coles",   "Cook",   "Cooke",
    "Cooper",  "Cox",     "Cross",   "Cullen",  "Curtis",  "Dale",   "Davey",  "Davis",  "Dawson",  "Day",    "Dean",
    "Dennis",  "Dixon",   "Doyle",   "Duffy",   "Duncan",  "Dunn",   "Ellis",  "Evans",  "Farrell", "Field",  "Finch",
    "Fisher",  "Flynn",   "Ford",    "Foster",  "Fowler",  "Fox",    "Fraser", "French", "Frost",   "Fuller", "Garner",
    "George",  "Gibson",  "Giles",   "Gill",    "Glover",  "Gordon", "Gough",  "Graham", "Grant",   "Gray",   "Green",
    "Haines",  "Hall",    "Hardy",   "Harper",  "Harris",  "Hart",   "Harvey", "Hayes",  "Haynes",  "Heath",  "Hewitt",
    "Higgins", "Hill",    "Hilton",  "Hobbs",   "Holden",  "Holmes", "Holt",   "Hooper", "Hope",    "Howard", "Howe",
    "Hudson",  "Hughes",  "Hunt",    "Hunter",  "Jacobs",  "James",  "Jarvis", "Jones",  "Jordan",  "Kemp",   "Kent",
    "Kerr",    "King",    "Kirk",    "Knight",  "Lane",    "Lawson", "Leach",  "Lee",    "Leigh",   "Lewis",  "Little",
    "Lloyd",   "Long",    "Lord",    "Love",    "Lowe",    "Lucas",  "Lynch",  "Mann",   "Marsh",   "Mason",  "May",
    "Mellor",  "Miles",   "Miller",  "Mills",   "Moore",   "Moran",  "Morgan", "Morris", "Morton",  "Moss",   "Murphy",
    "Murray",  "Nash",    "Naylor",  "Nelson",  "Newman",  "Newton", "Norman", "Owens",  "Page",    "Palmer", "Park",
    "Parker",  "Parry",   "Patel",   "Payne",   "Pearce",  "Perry",  "Peters", "Poole",  "Porter",  "Potter", "Powell",
    "Power",   "Price",   "Quinn",   "Randall", "Read",    "Reed",   "Rees",   "Reid",   "Reilly",  "Rhodes", "Rice",
    "Riley",   "Robson",  "Rogers",  "Rose",    "Ross",    "Rossi",  "Rowe",   "Ryan",   "Savage",  "Scott",  "Shah",
    "Sharma",  "Sharp",   "Shaw",    "Silva",   "Simmons", "Singh",  "Slater", "Smart",  "Smith",   "Steele", "Stewart",
    "Stevens", "Stone",   "Stuart",  "Sutton",  "Swift",   "Tait",   "Taylor", "Thomas", "Thorne",  "Todd",   "Tucker",
    "Turner",  "Walker",  "Wall",    "Wallace", "Walsh",   "Walton", "Ward",   "Warren", "Watson",  "Watts",  "Weaver",
    "Webb",    "Welch",   "Wells",   "West",    "Whelan",  "White",  "Willis", "Wilson", "Wood",    "Woods",  "Wright",
    "Wyatt",   "Yates",   "Young",
};

// An index has meaning only together with its table: "Blair" is entry 27 here but entry 23 in
// male_names. Some texts, such as "Hope" and "Page", are family names too, so the text alone does
// not tell which table a name came from.
constexpr std::array<const char *, 256> female_names = {
    "Ada",    "Agatha", "Agnes",  "Aileen", "Aimee",  "Alanna", "Alda",   "Alice",  "Alina",  "Alison", "Alma",
    "Amanda", "Amber",  "Andrea", "Angela", "Anita",  "Anthea", "April",  "Ariana", "Arleen", "Astrid", "Audrey",
    "Beata",  "Becky",  "Beryl",  "Bess",   "Bianca", "Blair",  "Blythe", "Bonnie", "Brenda", "Briana", "Brooke",
    "Carla",  "Carly",  "Carmen", "Cheryl", "Chloe",  "Coral",  "Daphne", "Davida", "Dawn",   "Denise", "Donna",
    "Dora",   "Doris",  "Echo",   "Eda",    "Edana",  "Edith",  "Edlyn",  "Edna",   "Edwina", "Effie",  "Eileen",
    "Elaine", "Elena",  "Elga",   "Elise",  "Eliza",  "Ella",   "Ellen",  "Eloise", "Elsie",  "Elvira", "Emily",
    "Emma",   "Erika",  "Erin",   "Estra",  "Ethel",  "Eudora", "Eunice", "Faith",  "Fannie", "Fawn",   "Faye",
    "Fedora", "Fern",   "Fiona",  "Flora",  "Gale",   "Gaye",   "Geneva", "Gilda",  "Gladys", "Gloria", "Grace",
    "Gwynne", "Harley", "Hattie", "Hazel",  "Hetty",  "Hilda",  "Holly",  "Honey",  "Hope",   "Ingrid", "Irene",
    "Iris",   "Ivory",  "Ivy",    "Jade",   "Jane",   "Janet",  "Janice", "Jeanne", "Jemima", "Jewel",  "Joan",
    "Joanna", "Joy",    "June",   "Kacey",  "Kara",   "Kate",   "Kay",    "Keely",  "Kelsey", "Kendra", "Kerri",
    "Kyla",   "Lacey",  "Lane",   "Lara",   "Larina", "Leanne", "Leslie", "Linda",  "Livia",  "Lizzie", "Lois",
    "Lorena", "Lulu",   "Luna",   "Lynn",   "Mabel",  "Madge",  "Maggie", "Maia",   "Maisie", "Mandy",  "Marcia",
    "Margot", "Marnia", "Mary",   "Maude",  "Maura",  "Mavis",  "Maxine", "Megan",  "Melody", "Mercy",  "Meris",
    "Merle",  "Miriam", "Misty",  "Moira",  "Molly",  "Mona",   "Monica", "Mora",   "Morgan", "Muriel", "Myra",
    "Myrtle", "Nancy",  "Naomi",  "Nell",   "Nerita", "Nina",   "Noelle", "Nola",   "Norma",  "Nydia",  "Odette",
    "Olga",   "Opal",   "Oprah",  "Orva",   "Page",   "Pamela", "Pansy",  "Patty",  "Pearl",  "Phoebe", "Polly",
    "Quenna", "Questa", "Rachel", "Ramona", "Regina", "Rhea",   "Rhoda",  "Rita",   "Robin",  "Rosa",   "Rowena",
    "Ruby",   "Ruth",   "Sacha",  "Sadie",  "Salena", "Sally",  "Salome", "Sandra", "Sarah",  "Serena", "Shana",
    "Sharon", "Sheila", "Sibley", "Silver", "Sirena", "Talia",  "Tamara", "Tammy",  "Tanya",  "Tara",   "Tasha",
    "Tatum",  "Tess",   "Thalia", "Thea",   "Thelma", "Thora",  "Tilda",  "Tina",   "Tracy",  "Trina",  "Trista",
    "Tyne",   "Udele",  "Ula",    "Ulrica", "Ulva",   "Una",    "Unity",  "Ursa",   "Ursula", "Valda",  "Vania",
    "Veleda", "Vera",   "Verda",  "Violet", "Vita",   "Wanda",  "Wilda",  "Willa",  "Willow", "Wynne",  "Zea",
    "Zelda",  "Zera",   "Zoe",
};

// Like the other two tables, this one must hold exactly 256 entries. One more is rejected as an
// excess initializer. One fewer leaves a null pointer at the end, which longest() would read
// through during the compile-time check, and that is an error as well.
constexpr std::array<const char *, 256> male_names = {
    "Aaron",  "Abbott", "Abel",   "Adam",   "Albern", "Albert", "Alfie",  "Alfred", "Alvin",  "Amery",  "Amos",
    "Andrew", "Angus",  "Ansel",  "Arlen",  "Arnold", "Arvel",  "Austin", "Axel",   "Baird",  "Barry",  "Basil",
    "Bert",   "Blair",  "Blake",  "Boris",  "Brent",  "Brian",  "Brice",  "Brock",  "Bruce",  "Bruno",  "Bryant",
    "Buck",   "Bud",    "Burton", "Byron",  "Calvin", "Carl",   "Carter", "Carver", "Cary",   "Casey",  "Casper",
    "Cecil",  "Cedric", "Claude", "Clive",  "Clyde",  "Colin",  "Conan",  "Connor", "Conrad", "Conroy", "Conway",
    "Corwin", "Craig",  "Crosby", "Culver", "Curt",   "Curtis", "Cyril",  "Damon",  "Daniel", "Darcy",  "David",
    "Dean",   "Declan", "Dennis", "Derek",  "Dermot", "Derwin", "Dexter", "Dillon", "Dion",   "Dirk",   "Donald",
    "Dorian", "Drew",   "Dudley", "Duncan", "Dwayne", "Dwight", "Dylan",  "Earl",   "Edgar",  "Edwin",  "Efrain",
    "Egbert", "Elbert", "Elmer",  "Elroy",  "Elton",  "Elvis",  "Emmett", "Emrick", "Ernest", "Errol",  "Esmond",
    "Eugene", "Evan",   "Ezra",   "Fabian", "Farley", "Felix",  "Fenton", "Ferris", "Finbar", "Floyd",  "Foster",
    "Fox",    "Frank",  "Gale",   "Galvin", "Garret", "Garth",  "Gavin",  "George", "Gideon", "Giles",  "Gilroy",
    "Glenn",  "Godwin", "Graham", "Grant",  "Guy",    "Hadden", "Hadley", "Hadwin", "Hale",   "Hall",   "Hamlin",
    "Hardy",  "Harley", "Hector", "Henry",  "Herman", "Homer",  "Howard", "Hubert", "Hunter", "Ian",    "Isaac",
    "Isaiah", "Ivan",   "Ives",   "Jack",   "Jacob",  "Jarvis", "Jason",  "Jasper", "Jed",    "Jerome", "Jesse",
    "John",   "Joshua", "Justin", "Keaton", "Keith",  "Kelsey", "Kelvin", "Kent",   "Kerry",  "Kevin",  "Kirby",
    "Kirk",   "Kit",    "Kody",   "Konrad", "Kurt",   "Kyle",   "Lamont", "Landon", "Lane",   "Lars",   "Lee",
    "Leroy",  "Leslie", "Lester", "Lionel", "Lloyd",  "Logan",  "Lowell", "Lyndon", "Marcus", "Marlon", "Martin",
    "Marvin", "Medwin", "Melvin", "Merlin", "Miles",  "Morgan", "Morris", "Morton", "Murray", "Neal",   "Nigel",
    "Noel",   "Norman", "Olaf",   "Olin",   "Oliver", "Oscar",  "Oswald", "Otis",   "Owen",   "Paul",   "Perry",
    "Peter",  "Philip", "Pierce", "Quincy", "Quinn",  "Ralph",  "Rex",    "Riley",  "Rodney", "Roger",  "Roland",
    "Rolf",   "Ronald", "Rory",   "Ross",   "Roy",    "Rufus",  "Rupert", "Ryan",   "Samson", "Samuel", "Scott",
    "Sean",   "Seth",   "Shawn",  "Sidney", "Simon",  "Sloane", "Stacy",  "Thomas", "Toby",   "Todd",   "Tony",
    "Trent",  "Trevor", "Troy",   "Tyler",  "Unwin",  "Vance",  "Victor", "Walter", "Warren", "Wayne",  "Wilbur",
    "Willis", "Wyatt",  "Wylie",
};

// Length, without the NUL, of the longest name in a table. It is evaluated inside the
// static_assert below, so it must stay usable in constant expressions. The present tables give 6
// for both sets of first names and 7 for family_names, so the check asks for 6 + 2 * 7 + 3 = 23
// bytes, as "Alfred Brennan-Carroll" needs with its NUL.
constexpr size_t longest(const std::array<const char *, 256> &names)
{
    size_t most = 0;
    for (const char *name : names) {
        size_t length = 0;
        // Counted by hand because std::strlen cannot portably be used in a constant expression.
        while (name[length] != 0)
            length++;
        // Only the length is kept, not which name had it, so ties do not matter.
        most = length > most ? length : most;
    }
    return most;
}

// "First Family-Second": a space, a hyphen and the NUL besides the three names.
static_assert((longest(female_names) > longest(male_names) ? longest(female_names) : longest(male_names)) +
                      2 * longest(family_names) + 3 <=
                  BEING_NAME_SIZE,
              "a being's name text must fit BEING_NAME_SIZE");

} // namespace

// The result points to a string literal: it stays valid for the whole run and must be neither
// freed nor written to. Both halves of a double family name come from this one table.
const char *name_family(uint32_t index)
{
    // Only the low eight bits count, so every uint32_t is accepted and higher bits are dropped
    // silently: 300 & 255 is 44, which gives "Byrne". The mask keeps the index in bounds only
    // because the table size is 256, a power of two; another size would need a different reduction
    // in all three accessors.
    return family_names[index & 255];
}

// Does not return null, because all 256 entries are filled. The caller chooses between this and
// name_first_male by sex; the same index gives unrelated names, for example 0 is "Ada" here and
// "Aaron" there.
const char *name_first_female(uint32_t index)
{
    // Wraps past the end instead of failing: 255 is "Zoe" and 256 is "Ada" again.
    return female_names[index & 255];
}

// Same lifetime and ownership of the result as in the other accessors: a shared literal, not a
// copy.
const char *name_first_male(uint32_t index)
{
    // A wider value works if the wanted index sits in its lowest byte: 0x0102 gives entry 2,
    // "Abel".
    return male_names[index & 255];
}
